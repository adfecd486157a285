// GLib's proxy addresses as libcurl takes them, the credentials apart.
#include <gtest/gtest.h>

#include "download/proxy_route.h"
#include "harness/case_name.h"

namespace {

struct RouteCase {
  const char* name;
  const char* address;
  bool usable;
  std::string url = {}, user = {}, password = {}, host = {};
};

const RouteCase kRoutes[] = {
    {"Direct", "direct://", true, "", "", "", ""},
    {"EscapedCredentials", "http://us%20er:p%40ss%3Aw@proxy.example:3128", true, "http://proxy.example:3128", "us er",
     "p@ss:w", "proxy.example:3128"},
    {"AnySocksIsTheNewest", "socks://10.0.0.1:1080", true, "socks5://10.0.0.1:1080", "", "", "10.0.0.1:1080"},
    {"Ipv6Host", "http://[2001:db8::1]:8080", true, "http://[2001:db8::1]:8080", "", "", "[2001:db8::1]:8080"},
    {"NoPort", "https://proxy.example", true, "https://proxy.example", "", "", "proxy.example"},
    {"NoHost", "http://:3128", false},
    {"NoAddress", "proxy.example:3128 and more", false},
    // A credential that decodes to a control character is not sent in part.
    {"ControlCharacterInCredentials", "http://us%0Aer:pw@proxy.example:3128", false},
};

class ProxyRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ProxyRouteTest, TakesTheAddressApart) {
  const RouteCase& c = GetParam();
  const std::optional<ProxyRoute> route = ProxyRoute::FromAddress(c.address);
  ASSERT_EQ(route.has_value(), c.usable);
  if (!route) return;
  EXPECT_EQ(route->url, c.url);
  EXPECT_EQ(route->user, c.user);
  EXPECT_EQ(route->password, c.password);
  EXPECT_EQ(route->host.utf8_string(), c.host);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ProxyRouteTest, ::testing::ValuesIn(kRoutes),
                         CaseName());

}  // namespace
