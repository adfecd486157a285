// The downloader's failures as the user reads them, from the facts of the
// failed transfer.
#include <gtest/gtest.h>

#include "download/failure_text.h"
#include "harness/case_name.h"

namespace {

// One row of the proxy table: the four facts handed to ProxyRefusal and the exact text expected
// back. An empty text means that the proxy is not to blame, so nothing is reported about it.
struct ProxyCase {
  const char* name;
  wxString host;
  // The proxy's status for the tunnel request; 0 stands for no tunnel having been asked for, and
  // then no text is expected.
  long connectCode;
  bool withCredentials;
  // Decides the text only when no credentials were sent: WrongPassword sets both flags and still
  // expects the text about the rejected password, not the Kerberos one.
  bool offersNegotiate;
  wxString text;
};

// The host is needed before any code counts: NoProxy has 407 but no host, and expects no text.
// With credentials, 401 reads the same as 407, while 403 gets the general refusal with its number.
const ProxyCase kProxies[] = {
    {"NoProxy", "", 407, false, true, ""},
    {"LetThrough", "proxy:3128", 200, false, false, ""},
    {"NoTunnelAsked", "proxy:3128", 0, false, false, ""},
    {"KerberosWithoutTicket", "proxy:3128", 407, false, true,
     "The proxy server proxy:3128 asks for your domain login (Kerberos), and this session holds no valid ticket. "
     "Log in to the domain (or get a ticket with kinit) and try again."},
    {"WrongPassword", "proxy:3128", 407, true, true,
     "The proxy server proxy:3128 did not accept the user name and password of the desktop's proxy settings."},
    {"WrongPasswordAs401", "proxy:3128", 401, true, false,
     "The proxy server proxy:3128 did not accept the user name and password of the desktop's proxy settings."},
    {"PasswordWanted", "proxy:3128", 407, false, false,
     "The proxy server proxy:3128 asks for a user name and password. Enter them in the desktop's proxy settings."},
    {"Forbidden", "proxy:3128", 403, false, false,
     "The proxy server proxy:3128 refused the connection (HTTP status 403)."},
};

class ProxyRefusalTest : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyRefusalTest, NamesTheProxyAndWhatItWants) {
  const ProxyCase& c = GetParam();
  EXPECT_EQ(failure_text::ProxyRefusal(c.host, c.connectCode, c.withCredentials, c.offersNegotiate), c.text);
}

INSTANTIATE_TEST_SUITE_P(Proxies, ProxyRefusalTest, ::testing::ValuesIn(kProxies), CaseName());

struct TransportCase {
  const char* name;
  wxString error;
  // Outranks the transport's own text: AuthenticationDemanded has the error "Unauthorized", yet
  // expects the sentence with status 401.
  bool unauthorized;
  int status;
  wxString location;
  wxString text;
  // Stays last with a default so that rows can leave it out; only the row without a reason phrase
  // sets it, to empty, and expects no space before the full stop.
  wxString statusText = "Status";
};

// A non-empty error normally wins, even over a status of 200. The exceptions are a demand for
// authentication and a redirect to a plain http address, which is named instead of "Redirect
// refused".
const TransportCase kTransports[] = {
    {"TransportsOwnText", "Couldn't connect to server", false, 0, "", "Couldn't connect to server"},
    {"StatusWhereTheTransportSaysNothing", "", false, 404, "", "The server answered with HTTP status 404 Status."},
    // HTTP/2's status line.
    {"StatusWithoutAReasonPhrase", "", false, 404, "", "The server answered with HTTP status 404.", ""},
    {"AuthenticationDemanded", "Unauthorized", true, 401, "", "The server answered with HTTP status 401 Status."},
    {"RedirectOffHttps", "Redirect refused", false, 301, "http://d/a",
     "The address http://d/a does not use HTTPS; nothing is sent or fetched over it."},
    {"TransportTextBeforeAnAnswersStatus", "Connection reset", false, 200, "", "Connection reset"},
};

class TransportTextTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportTextTest, SaysWhatBrokeTheTransfer) {
  const TransportCase& c = GetParam();
  ResponseHead head;
  head.status = c.status;
  head.statusText = c.statusText;
  // Answers only to this exact spelling and gives an empty string for other names, so a lookup
  // spelled differently would fail the redirect row.
  head.header = [&c](const wxString& name) { return name == "Location" ? c.location : wxString(); };
  EXPECT_EQ(failure_text::Transport(c.error, c.unauthorized, head), c.text);
}

INSTANTIATE_TEST_SUITE_P(Transports, TransportTextTest, ::testing::ValuesIn(kTransports), CaseName());

TEST(FailureTextTest, FiguresAndPlacesAreNamed) {
  EXPECT_EQ(failure_text::Incomplete(1000, 5000), "The download was incomplete: 1000 of 5000 bytes received.");
  // One minute goes in, and the text counts it in seconds.
  EXPECT_EQ(failure_text::Stalled(std::chrono::minutes(1)),
            "The server stopped sending: nothing arrived for 60 seconds.");
  EXPECT_EQ(failure_text::NoRoom("/home/anna/Downloads"), "There is not enough free space in /home/anna/Downloads.");
  // Only the host is named: the scheme, port 8443 and path are dropped from the address, while the
  // fingerprint appears unchanged.
  EXPECT_EQ(failure_text::Intercepted("https://www.example.org:8443/a", "AB:CD"),
            "The connection to www.example.org was intercepted and may be under attack: the certificate it presented "
            "comes from an authority this system does not trust. A security gateway of the organisation that inspects "
            "HTTPS would do the same; an administrator can compare the certificate's SHA-256 fingerprint, AB:CD, with "
            "what the organisation publishes.");
}

}  // namespace
