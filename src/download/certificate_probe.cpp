#include "download/certificate_probe.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include <curl/curl.h>
#include <glib.h>
#include <wx/app.h>

#include "download/curl_options.h"

namespace {

constexpr long kHandshakeSeconds = 10;
// The longest wait between two looks at the handshake; a wake-up or the
// handshake's own progress ends a wait earlier.
constexpr int kPollMs = 1000;

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;

// Connect-only comes first and must hold: verification is off only for a
// connection that carries nothing. HTTP/1.1 without ALPN, so that no
// HTTP/2 preface is sent either.
bool ShakeHandsOnly(CURL* curl, const std::string& url) {
  return SetCurlOption(curl, CURLOPT_CONNECT_ONLY, 1L) && SetCurlOption(curl, CURLOPT_URL, url.c_str()) &&
         RestrictToHttps(curl) && SetCurlOption(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
         SetCurlOption(curl, CURLOPT_SSL_ENABLE_ALPN, 0L) && SetCurlOption(curl, CURLOPT_SSL_VERIFYPEER, 0L) &&
         SetCurlOption(curl, CURLOPT_SSL_VERIFYHOST, 0L) && SetCurlOption(curl, CURLOPT_CERTINFO, 1L);
}

bool Bound(CURL* curl) {
  return SetCurlOption(curl, CURLOPT_NOSIGNAL, 1L) && SetCurlOption(curl, CURLOPT_CONNECTTIMEOUT, kHandshakeSeconds) &&
         SetCurlOption(curl, CURLOPT_TIMEOUT, kHandshakeSeconds);
}

// Made on the GUI thread, so that libcurl's global setup, should it still
// be due, happens there.
CurlHandle Prepare(const std::string& url, const ProxyRoute& proxy) {
  CurlHandle curl(curl_easy_init());
  if (!curl || !ShakeHandsOnly(curl.get(), url) || !Bound(curl.get())) return nullptr;
  // Through the failed request's proxy; without one of its own, libcurl's
  // reading of https_proxy and no_proxy holds, as it did for the request.
  if (!proxy.url.empty() && !SetCurlOption(curl.get(), CURLOPT_PROXY, proxy.url.c_str())) return nullptr;
  if (!AnswerProxyAuthentication(curl.get(), proxy)) return nullptr;
  GuardCurlSuites(curl.get());
  return curl;
}

// The server's own certificate in PEM, the chain's first, as libcurl tells
// it after the handshake; empty when it tells none.
std::string PresentedCertificate(CURL* curl) {
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) != CURLE_OK || info == nullptr || info->num_of_certs < 1)
    return std::string();
  constexpr char kCert[] = "Cert:";
  for (const curl_slist* entry = info->certinfo[0]; entry != nullptr; entry = entry->next)
    if (std::strncmp(entry->data, kCert, sizeof kCert - 1) == 0) return std::string(entry->data + sizeof kCert - 1);
  return std::string();
}

// Runs the transfer until it is done or abandoned; whether it shook hands.
// Each wait watches `wake` too: libcurl 7.64 (Debian 10) has no wake-up of
// its own, and its wait returns at once while it has no socket (as it
// resolves a name), which would spin the loop.
bool Perform(CURLM* multi, int wake, const std::atomic<bool>& abandoned) {
  curl_waitfd woken{wake, CURL_WAIT_POLLIN, 0};
  int running = 1;
  while (running > 0 && !abandoned) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) return false;
    if (running > 0 && curl_multi_wait(multi, &woken, 1, kPollMs, nullptr) != CURLM_OK) return false;
  }
  int left = 0;
  const CURLMsg* message = abandoned ? nullptr : curl_multi_info_read(multi, &left);
  return message != nullptr && message->msg == CURLMSG_DONE && message->data.result == CURLE_OK;
}

}  // namespace

// A handshake on a thread of its own. The thread waits in the multi
// handle's wait, which the owner ends through `wake` when it abandons the
// handshake.
struct CertificateProbe::Handshake {
  MultiHandle multi{curl_multi_init()};
  CurlHandle curl;
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> abandoned{false};
  std::thread thread;

  ~Handshake() {
    if (wake >= 0) close(wake);
  }

  // The presented certificate in PEM; none without a handshake. The
  // connection is let go before the thread answers, so that nothing of it
  // is left once the answer is in.
  std::optional<std::string> Run() {
    std::optional<std::string> pem;
    if (Perform(multi.get(), wake, abandoned)) pem = PresentedCertificate(curl.get());
    curl_multi_remove_handle(multi.get(), curl.get());
    curl.reset();
    return pem;
  }
};

CertificateProbe::CertificateProbe() = default;

CertificateProbe::~CertificateProbe() { Cancel(); }

void CertificateProbe::Ask(const std::string& url, const ProxyRoute& proxy, Answer answer) {
  Cancel();
  answer_ = std::move(answer);
  const Liveness::Token token = liveness_.Take();
  // Runs on the handshake's thread; the answer itself is given on the GUI
  // thread, and only while this probe still waits for it.
  auto reply = [this, token](std::optional<std::string> pem) {
    if (!token.IsAlive() || wxTheApp == nullptr) return;
    wxTheApp->CallAfter([this, token, pem = std::move(pem)] {
      if (token.IsAlive()) Deliver(pem);
    });
  };
  auto handshake = std::make_unique<Handshake>();
  handshake->curl = Prepare(url, proxy);
  if (!handshake->multi || !handshake->curl || handshake->wake < 0 ||
      curl_multi_add_handle(handshake->multi.get(), handshake->curl.get()) != CURLM_OK) {
    reply(std::nullopt);
    return;
  }
  try {
    // The GUI never waits for a handshake that runs: it waits only for one
    // that it has woken to stop.
    handshake->thread = std::thread([shaking = handshake.get(), reply] { reply(shaking->Run()); });
  } catch (const std::system_error&) {
    curl_multi_remove_handle(handshake->multi.get(), handshake->curl.get());
    reply(std::nullopt);
    return;
  }
  handshake_ = std::move(handshake);
}

void CertificateProbe::Cancel() {
  liveness_.End();
  answer_ = nullptr;
  EndHandshake();
}

void CertificateProbe::EndHandshake() {
  if (!handshake_) return;
  handshake_->abandoned = true;
  eventfd_write(handshake_->wake, 1);
  handshake_->thread.join();
  handshake_.reset();
}

void CertificateProbe::Deliver(const std::optional<std::string>& pem) {
  // The thread has answered, and ends at once.
  EndHandshake();
  // Taken out first: the answer may ask again or destroy the probe.
  Answer answer = std::move(answer_);
  answer_ = nullptr;
  if (!answer) return;
  if (pem)
    answer(Presented{Fingerprint(*pem)});
  else
    answer(std::nullopt);
}

wxString CertificateProbe::Fingerprint(const std::string& pem) {
  constexpr char kBegin[] = "-----BEGIN CERTIFICATE-----";
  constexpr char kEnd[] = "-----END CERTIFICATE-----";
  const size_t begin = pem.find(kBegin);
  const size_t end = begin == std::string::npos ? std::string::npos : pem.find(kEnd, begin);
  if (end == std::string::npos) return wxString();
  const size_t from = begin + sizeof kBegin - 1;
  // GLib's decoder passes over the line breaks.
  gsize length = 0;
  const std::unique_ptr<guchar, decltype(&g_free)> der(g_base64_decode(pem.substr(from, end - from).c_str(), &length),
                                                       &g_free);
  if (length == 0) return wxString();
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sha256(g_checksum_new(G_CHECKSUM_SHA256),
                                                                      &g_checksum_free);
  g_checksum_update(sha256.get(), der.get(), static_cast<gssize>(length));
  guint8 digest[32];
  gsize size = sizeof digest;
  g_checksum_get_digest(sha256.get(), digest, &size);
  wxString fingerprint;
  for (gsize i = 0; i < size; ++i) fingerprint << (i > 0 ? ":" : "") << wxString::Format("%02X", digest[i]);
  return fingerprint;
}
