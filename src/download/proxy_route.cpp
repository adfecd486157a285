#include "download/proxy_route.h"

#include <memory>

#include <glib.h>

namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::optional<ProxyRoute> ProxyRoute::FromAddress(const char* address) {
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(address, G_URI_FLAGS_HAS_PASSWORD, nullptr));
  if (!uri) return std::nullopt;
  std::string scheme = Text(g_uri_get_scheme(uri.get()));
  if (scheme == "direct") return ProxyRoute();
  const std::string host = Text(g_uri_get_host(uri.get()));
  if (host.empty()) return std::nullopt;
  // GLib's "socks" is any version, the newest first; libcurl wants one.
  if (scheme == "socks") scheme = "socks5";
  const int port = g_uri_get_port(uri.get());
  std::unique_ptr<char, decltype(&g_free)> url(
      g_uri_join(G_URI_FLAGS_NONE, scheme.c_str(), nullptr, host.c_str(), port, "", nullptr, nullptr), g_free);
  ProxyRoute route;
  route.url = url.get();
  route.user = Text(g_uri_get_user(uri.get()));
  route.password = Text(g_uri_get_password(uri.get()));
  // What follows the scheme's "://".
  route.host = wxString::FromUTF8(route.url.substr(scheme.size() + 3));
  return route;
}
