#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/string.h>

#include "core/liveness.h"
#include "download/proxy_route.h"

// After a download failed because the server's certificate chain did not
// verify, asks the server once more who issued the certificate it presents,
// so that the user can be told that a security gateway of the organisation
// re-signs HTTPS. libcurl with OpenSSL hands over the certificates only
// after a verification that passed, hence a second handshake that verifies
// nothing; nothing is ever sent over it, not even a request.
class CertificateProbe {
 public:
  struct Presented {
    // Who issued the server's own certificate, as a reader names it
    // ("Corp Gateway CA (Example Corp)"); empty when the certificate names
    // neither a common name nor an organisation.
    wxString issuer;
  };
  // None when no certificate was seen: no connection, a timeout, a proxy
  // that refused the tunnel.
  using Answer = std::function<void(std::optional<Presented>)>;

  CertificateProbe() = default;
  CertificateProbe(const CertificateProbe&) = delete;
  CertificateProbe& operator=(const CertificateProbe&) = delete;
  // A pending answer never comes.
  ~CertificateProbe();

  // Shakes hands with the host and port of the HTTPS address `url` through
  // `proxy`, which should be the failed request's; a route without a url
  // leaves libcurl's own reading of the environment's proxies in force.
  // `answer` comes once, later, on the GUI thread, unless the probe is
  // destroyed or asked again first.
  void Ask(const std::string& url, const ProxyRoute& proxy, Answer answer);
  // The pending answer, if any, never comes.
  void Cancel();

  // An issuer as libcurl writes it ("C = US, O = Example Corp, CN = Corp
  // Gateway CA", or without the spaces) named for a reader: the common name
  // and, when it differs, the organisation in brackets.
  static wxString DescribeIssuer(const std::string& issuerLine);

 private:
  void Deliver(const std::optional<std::string>& issuerLine);

  Liveness liveness_;
  Answer answer_;
  // Set when the pending handshake is no longer wanted, so that it ends
  // early rather than run to its timeout.
  std::shared_ptr<std::atomic<bool>> abandoned_;
};
