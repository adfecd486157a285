#include "download/proxy_route.h"

#include <memory>

#include <curl/curl.h>

namespace {

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address: empty where the address has none (libcurl
// answers `absent`), none where it cannot be had (a credential that decodes
// to a control character).
std::optional<std::string> Part(CURLU* url, CURLUPart part, CURLUcode absent, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(url, part, &text, flags);
  if (code == absent) return std::string();
  if (code != CURLUE_OK) return std::nullopt;
  std::string value = text;
  curl_free(text);
  return value;
}

}  // namespace

// libcurl's URL parser rather than GLib's, which came only with GLib 2.66:
// the packages are for older systems too.
std::optional<ProxyRoute> ProxyRoute::FromAddress(const char* address) {
  const std::string text = address;
  if (text.rfind("direct:", 0) == 0) return ProxyRoute();
  std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
  // GLib names schemes that libcurl's parser does not know ("socks").
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  std::optional<std::string> scheme = Part(url.get(), CURLUPART_SCHEME, CURLUE_NO_SCHEME);
  const std::optional<std::string> host = Part(url.get(), CURLUPART_HOST, CURLUE_NO_HOST);
  const std::optional<std::string> port = Part(url.get(), CURLUPART_PORT, CURLUE_NO_PORT);
  const std::optional<std::string> user = Part(url.get(), CURLUPART_USER, CURLUE_NO_USER, CURLU_URLDECODE);
  const std::optional<std::string> password =
      Part(url.get(), CURLUPART_PASSWORD, CURLUE_NO_PASSWORD, CURLU_URLDECODE);
  if (!scheme || !host || host->empty() || !port || !user || !password) return std::nullopt;
  // GLib's "socks" is any version, the newest first; libcurl wants one.
  if (*scheme == "socks") scheme = "socks5";
  const std::string hostAndPort = port->empty() ? *host : *host + ":" + *port;
  ProxyRoute route;
  route.url = *scheme + "://" + hostAndPort;
  route.user = *user;
  route.password = *password;
  route.host = wxString::FromUTF8(hostAndPort);
  return route;
}
