#include "download/curl_options.h"

#include <wx/filefn.h>

namespace {

constexpr char kAstraCipherList[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

// CURLOPT_CA_CACHE_TIMEOUT, by its number: libcurl 7.87 and later keep the
// trust store for a day, and the packages are built with older headers.
// An older libcurl refuses the option, and reads the store each time.
constexpr CURLoption kCaCacheTimeout = static_cast<CURLoption>(CURLOPTTYPE_LONG + 321);

}  // namespace

bool RestrictToHttps(CURL* curl) {
#if LIBCURL_VERSION_NUM >= 0x075500
  if (SetCurlOption(curl, CURLOPT_PROTOCOLS_STR, "https") && SetCurlOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https"))
    return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  // libcurl before 7.85 knows only the bit masks, which later ones deprecate.
  return SetCurlOption(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) &&
         SetCurlOption(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#if LIBCURL_VERSION_NUM >= 0x075500
#pragma GCC diagnostic pop
#endif
}

void GuardCurlSuites(CURL* curl) {
  if (wxFileExists("/etc/astra_version")) SetCurlOption(curl, CURLOPT_SSL_CIPHER_LIST, kAstraCipherList);
}

bool AnswerProxyAuthentication(CURL* curl, const ProxyRoute& route, bool negotiate) {
  // Basic or NTLM with the settings' name and password, Negotiate with the
  // user's Kerberos ticket, which libcurl tries only when it has a name,
  // even an empty one.
  const unsigned long ways = negotiate ? CURLAUTH_ANY : CURLAUTH_ANY & ~CURLAUTH_NEGOTIATE;
  if (!SetCurlOption(curl, CURLOPT_PROXYAUTH, static_cast<long>(ways))) return false;
  if (route.user.empty()) return SetCurlOption(curl, CURLOPT_PROXYUSERPWD, ":");
  return SetCurlOption(curl, CURLOPT_PROXYUSERNAME, route.user.c_str()) &&
         SetCurlOption(curl, CURLOPT_PROXYPASSWORD, route.password.c_str());
}

void AskForFileAsSent(CURL* curl) {
  // Never decoded: its length can then be checked against the declared
  // one, and what is written is what arrived.
  SetCurlOption(curl, CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
  // libcurl's default of 16 KiB a read makes large downloads markedly
  // slower than the curl tool.
  SetCurlOption(curl, CURLOPT_BUFFERSIZE, 512L * 1024);
}

void ReadTrustStoreAnew(CURL* curl) { SetCurlOption(curl, kCaCacheTimeout, 0L); }
