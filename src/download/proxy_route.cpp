#include "download/proxy_route.h"

#include <memory>

#include <curl/curl.h>

namespace {

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address; empty where the address has none.
std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return "";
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
  std::string scheme = Part(url.get(), CURLUPART_SCHEME);
  const std::string host = Part(url.get(), CURLUPART_HOST);
  if (host.empty()) return std::nullopt;
  // GLib's "socks" is any version, the newest first; libcurl wants one.
  if (scheme == "socks") scheme = "socks5";
  const std::string port = Part(url.get(), CURLUPART_PORT);
  ProxyRoute route;
  route.host = wxString::FromUTF8(port.empty() ? host : host + ":" + port);
  route.url = scheme + "://" + route.host.utf8_string();
  route.user = Part(url.get(), CURLUPART_USER, CURLU_URLDECODE);
  route.password = Part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  return route;
}
