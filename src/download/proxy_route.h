#pragma once
#include <optional>
#include <string>

#include <wx/string.h>

// A proxy as libcurl takes it: its address without the credentials, which
// go apart, and the host to name to the user.
struct ProxyRoute {
  // scheme://host:port; empty for no proxy.
  std::string url;
  std::string user;
  std::string password;
  // Host and port, never the credentials: what messages may show.
  wxString host;

  // From one of the addresses GLib's proxy resolvers answer with
  // ("direct://", "http://user:password@host:port", "socks://host:port");
  // none when it names no proxy that can be used.
  static std::optional<ProxyRoute> FromAddress(const char* address);
};
