#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/string.h>

#include "core/liveness.h"
#include "download/proxy_route.h"

// After a download failed because the server's certificate chain did not
// verify, asks the server once more for the certificate it presents, so
// that the user can be told the connection was intercepted and given its
// fingerprint to check. libcurl with OpenSSL hands over the certificates only after a
// verification that passed, hence a second handshake that verifies
// nothing; nothing is ever sent over it, not even a request.
class CertificateProbe {
 public:
  struct Presented {
    // The SHA-256 fingerprint of the certificate the server presented (its
    // chain's first), as `openssl x509 -fingerprint -sha256` writes it
    // ("AB:CD:..."); empty when it could not be read.
    wxString fingerprint;
  };
  // None when no certificate was seen: no connection, a timeout, a proxy
  // that refused the tunnel.
  using Answer = std::function<void(std::optional<Presented>)>;

  CertificateProbe();
  CertificateProbe(const CertificateProbe&) = delete;
  CertificateProbe& operator=(const CertificateProbe&) = delete;
  // A pending answer never comes, and the handshake has ended.
  ~CertificateProbe();

  // Shakes hands with the host and port of the HTTPS address `url` through
  // `proxy`, which should be the failed request's; a route without a url
  // leaves libcurl's own reading of the environment's proxies in force.
  // `answer` comes once, later, on the GUI thread, unless the probe is
  // destroyed or asked again first.
  void Ask(const std::string& url, const ProxyRoute& proxy, Answer answer);
  // The pending answer, if any, never comes; the handshake is ended at once
  // and its thread waited for.
  void Cancel();

  // The SHA-256 fingerprint of the first certificate in a PEM text, in pairs
  // of upper-case hex digits joined by colons; empty when it holds none.
  static wxString Fingerprint(const std::string& pem);

 private:
  struct Handshake;

  void Deliver(const std::optional<std::string>& pem);
  // Wakes the handshake's thread, which then stops, and waits for it.
  void EndHandshake();

  Liveness liveness_;
  Answer answer_;
  std::unique_ptr<Handshake> handshake_;
};
