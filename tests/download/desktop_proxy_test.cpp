// The desktop's proxy settings at work: GNOME's settings written through
// GSettings into its keyfile backend, read by GLib's proxy resolver, and the
// real downloader's requests going through real proxies (tinyproxy) in the
// sandbox to the local service, which records whom it was spoken to by.
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "build_settings.h"
#include "core/worker_fixture.h"
#include "download/certificate_probe.h"
#include "download/desktop_proxy.h"
#include "download/downloader.h"
#include "harness/sandbox_files.h"
#include "harness/session_bus.h"
#include "harness/wait.h"
#include "system/process/bounded_run.h"
#include "system/process/detached_launch.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

const char kProxyHost[] = "proxy.office.test";
const char kUser[] = "olga";
const char kPassword[] = "s3cret.pw-9";

// The proxies of the office: each connects to the servers from an address
// of its own, which the service records.
struct Proxy {
  int port;
  const char* outgoing;
  const char* rules;
};
const Proxy kOpen{3128, "127.0.0.2", "ConnectPort 443\n"};
const Proxy kWithPassword{3129, "127.0.0.3", "ConnectPort 443\nBasicAuth olga s3cret.pw-9\n"};
// Tunnels only to a port the service does not use.
const Proxy kRefusing{3130, "127.0.0.4", "ConnectPort 8443\n"};
const char kDirect[] = "127.0.0.1";

// The office's proxies are reached by name.
void MapProxyHost() {
  const std::string hosts = ReadFile("/etc/hosts");
  const std::string line = std::string("127.0.0.1 ") + kProxyHost + "\n";
  if (hosts.find(line) == std::string::npos) WriteFile("/etc/hosts", hosts + line);
}

std::string TinyproxyName(const Proxy& proxy) { return "tinyproxy-" + std::to_string(proxy.port); }

// Starts the proxy, unless a suite before started it.
testing::AssertionResult StartProxy(const Proxy& proxy) {
  const std::string name = TinyproxyName(proxy);
  if (Exists(ScratchPath(name + ".pid"))) return testing::AssertionSuccess();
  const std::string config = ScratchPath(name + ".conf");
  WriteFile(config, "Port " + std::to_string(proxy.port) + "\nListen 127.0.0.1\nBind " + proxy.outgoing +
                        "\nAllow 127.0.0.1\nTimeout 30\nLogLevel Connect\nLogFile \"" + ScratchPath(name + ".log") +
                        "\"\nPidFile \"" + ScratchPath(name + ".pid") + "\"\n" + proxy.rules);
  const ChildResult started =
      RunBounded({"tinyproxy", "-c", config}, std::chrono::seconds(10), 4096, ChildErrors::WithOutput);
  if (!started.Succeeded()) return testing::AssertionFailure() << "tinyproxy did not start: " << started.output;
  return WaitFor("the proxy's pid file", [&] { return Exists(ScratchPath(name + ".pid")); });
}

// What the desktop's network settings say.
struct DesktopSettings {
  const char* mode;
  // Which of GNOME's proxies names the office's: its HTTPS one, or its HTTP
  // one (which serves HTTPS too, and alone carries a password).
  const char* kind;
  int port;
  const char* user = nullptr;
  const char* password = nullptr;
  bool ignoreSite = false;
};

using SettingsPtr = std::unique_ptr<GSettings, decltype(&g_object_unref)>;

SettingsPtr Settings(const char* schema) { return SettingsPtr(g_settings_new(schema), g_object_unref); }

void ResetAll(GSettings* settings) {
  GSettingsSchema* schema = nullptr;
  g_object_get(settings, "settings-schema", &schema, nullptr);
  char** keys = g_settings_schema_list_keys(schema);
  for (char** key = keys; *key != nullptr; ++key) g_settings_reset(settings, *key);
  g_strfreev(keys);
  g_settings_schema_unref(schema);
}

// Writes the settings as the desktop's settings panel would.
void ApplyDesktopSettings(const DesktopSettings& desktop) {
  SettingsPtr proxy = Settings("org.gnome.system.proxy");
  SettingsPtr http = Settings("org.gnome.system.proxy.http");
  SettingsPtr https = Settings("org.gnome.system.proxy.https");
  for (GSettings* settings : {proxy.get(), http.get(), https.get()}) ResetAll(settings);
  g_settings_set_string(proxy.get(), "mode", desktop.mode);
  GSettings* named = std::string(desktop.kind) == "http" ? http.get() : https.get();
  g_settings_set_string(named, "host", kProxyHost);
  g_settings_set_int(named, "port", desktop.port);
  if (desktop.user != nullptr) {
    g_settings_set_boolean(http.get(), "use-authentication", TRUE);
    g_settings_set_string(http.get(), "authentication-user", desktop.user);
    g_settings_set_string(http.get(), "authentication-password", desktop.password);
  }
  if (desktop.ignoreSite) {
    const char* ignored[] = {"localhost", "127.0.0.0/8", "::1", QV_HOST_SITE, nullptr};
    g_settings_set_strv(proxy.get(), "ignore-hosts", ignored);
  }
  g_settings_sync();
}

struct ProxyCase {
  const char* name;
  DesktopSettings desktop;
  // An HTTPS proxy that the environment names; 0 for none.
  int environmentPort;
  // Whom the service was spoken to by, for a run that succeeds.
  const char* peer;
  // The start of the failure's text, for one that fails.
  std::string failure;
};

void PrintTo(const ProxyCase& c, std::ostream* out) { *out << c.name; }

const std::string kProxyName = std::string(kProxyHost) + ":";

const ProxyCase kCases[] = {
    {"TheDesktopsProxyCarriesEveryRequest", {"manual", "https", kOpen.port}, 0, kOpen.outgoing, ""},
    {"ThePasswordOfTheSettingsOpensTheProxy", {"manual", "http", kWithPassword.port, kUser, kPassword}, 0,
     kWithPassword.outgoing, ""},
    {"AnIgnoredHostIsReachedDirectly", {"manual", "https", kOpen.port, nullptr, nullptr, true}, 0, kDirect, ""},
    {"NoProxyWhereTheDesktopSetsNone", {"none", "https", kRefusing.port}, 0, kDirect, ""},
    {"TheEnvironmentsProxyComesFirst", {"manual", "https", kRefusing.port}, kOpen.port, kOpen.outgoing, ""},
    {"AProxyThatAsksForAPasswordSaysSo", {"manual", "https", kWithPassword.port}, 0, nullptr,
     "The proxy server " + kProxyName + "3129 asks for a user name and password."},
    {"AWrongPasswordIsNamedNotShown", {"manual", "http", kWithPassword.port, kUser, "wrong-pw"}, 0, nullptr,
     "The proxy server " + kProxyName + "3129 did not accept the user name and password"},
    {"ARefusingProxyIsNamed", {"manual", "https", kRefusing.port}, 0, nullptr,
     "The proxy server " + kProxyName + "3130 refused the connection (HTTP status 403)."},
};

// A downloader whose requests go as the desktop's settings say.
class ProxyFixture : public WorkerFixture {
 protected:
  void SetUp() override {
    WorkerFixture::SetUp();
    downloads_ = std::string(std::getenv("HOME")) + "/Downloads";
    WriteFile(downloads_ + "/.keep", "");
    downloader_ = std::make_unique<Downloader>(model);
    downloader_->SetBasePath(wxString::FromUTF8(downloads_));
  }
  void TearDown() override {
    unsetenv("https_proxy");
    downloader_.reset();
    WorkerFixture::TearDown();
  }

  // Closes the connections that libcurl keeps for the next request: a
  // tunnel through a proxy is logged when it closes, and one kept would
  // carry the next case's requests past the proxy's authentication.
  void CloseConnections() {
    downloader_.reset();
    Settle();
    wxWebSession::GetDefault().Close();
    downloader_ = std::make_unique<Downloader>(model);
    downloader_->SetBasePath(wxString::FromUTF8(downloads_));
  }

  // The link request and the archive's download, to their one report.
  std::string RunDownload() {
    return Report([&] {
      downloader_->GetLinkAndDownloadCsp("https://" QV_HOST_SITE "/products/csp/downloads/v1/getlink", "channel=0");
    });
  }

  std::string Report(const std::function<void()>& start) {
    const size_t before = model->reports.size();
    start();
    EXPECT_TRUE(WaitFor("the downloader's report", [&] { return model->reports.size() > before; }, 30s));
    return model->reports.size() > before ? model->reports[before] : "no report";
  }

  // A run that succeeded, the link request and the archive both reaching
  // the service from `peer`.
  static void ExpectBothFrom(const std::string& report, const std::vector<nlohmann::json>& made, const char* peer) {
    EXPECT_EQ(report, "DownloadSucceeded");
    EXPECT_EQ(made.size(), 2u) << "the link request and the archive";
    for (const nlohmann::json& record : made) EXPECT_EQ(record.at("peer"), peer) << record;
  }

  // The requests that reached the service since `before` of them had.
  static std::vector<nlohmann::json> RecordsSince(size_t before) {
    const std::vector<nlohmann::json> records = ServiceRecords();
    return std::vector<nlohmann::json>(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
  }

  std::string downloads_;
  std::unique_ptr<Downloader> downloader_;
};

class DesktopProxyTest : public ProxyFixture, public ::testing::WithParamInterface<ProxyCase> {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InSandbox());
    MapProxyHost();
    for (const Proxy* proxy : {&kOpen, &kWithPassword, &kRefusing}) ASSERT_TRUE(StartProxy(*proxy));
  }
};

TEST_P(DesktopProxyTest, RequestsGoWhereTheSettingsSay) {
  const ProxyCase& c = GetParam();
  ApplyDesktopSettings(c.desktop);
  if (c.environmentPort != 0)
    setenv("https_proxy", ("http://" + kProxyName + std::to_string(c.environmentPort)).c_str(), 1);
  const size_t before = ServiceRecords().size();
  const std::string report = RunDownload();
  const std::vector<nlohmann::json> made = RecordsSince(before);
  if (c.failure.empty()) {
    ExpectBothFrom(report, made, c.peer);
  } else {
    EXPECT_EQ(report.rfind("DownloadFailed(" + c.failure, 0), 0u) << report;
    EXPECT_TRUE(made.empty()) << made.front();
    EXPECT_EQ(report.find(kPassword), std::string::npos) << report;
    EXPECT_EQ(report.find("wrong-pw"), std::string::npos) << report;
    EXPECT_EQ(report.find(kUser), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, DesktopProxyTest, ::testing::ValuesIn(kCases),
                         CaseName());

// The domain's proxies (tests/service/domain_proxies.sh): squid asking for
// Kerberos, with a realm of the sandbox's own, and squid asking for NTLM.
const Proxy kNegotiate{3131, "127.0.0.5", ""};
const Proxy kNtlm{3132, "127.0.0.6", ""};
const Proxy kBoth{3133, "127.0.0.7", ""};

struct DomainCase {
  const char* name;
  DesktopSettings desktop;
  // Whether the user holds a Kerberos ticket, as after logging in to the
  // domain.
  bool ticket;
  // Whether the environment names the proxy instead of the desktop.
  bool environment;
  // The user the proxy's log names for a run that succeeds.
  const char* loggedUser;
  std::string failure;
};

const DomainCase kDomainCases[] = {
    {"TheTicketOpensANegotiatingProxy", {"manual", "https", kNegotiate.port}, true, false, "anna@OFFICE.TEST", ""},
    {"TheTicketOpensTheEnvironmentsProxy", {"none", "https", 0}, true, true, "anna@OFFICE.TEST", ""},
    {"WithoutATicketTheUserIsToldToLogIn", {"manual", "https", kNegotiate.port}, false, false, nullptr,
     "The proxy server " + kProxyName + "3131 asks for your domain login (Kerberos)"},
    {"TheSettingsPasswordOpensAnNtlmProxy", {"manual", "http", kNtlm.port, kUser, kPassword}, false, false, kUser, ""},
    {"TheTicketOpensAProxyOfferingBoth", {"manual", "https", kBoth.port}, true, false, "anna@OFFICE.TEST", ""},
    // libcurl tries Negotiate first and does not fall back to NTLM by
    // itself: the settings' password opens the proxy at the second try.
    {"WithoutATicketThePasswordOpensAProxyOfferingBoth", {"manual", "http", kBoth.port, kUser, kPassword}, false,
     false, kUser, ""},
    {"WithoutATicketOrAPasswordAProxyOfferingBothAsksForTheLogin", {"manual", "https", kBoth.port}, false, false,
     nullptr, "The proxy server " + kProxyName + "3133 asks for your domain login (Kerberos)"},
};

class DomainProxyTest : public ProxyFixture, public ::testing::WithParamInterface<DomainCase> {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(StartSandboxService("domain_proxies.sh", Dir()));
  }

 protected:
  static std::string Dir() { return ScratchPath("domain"); }

  static testing::AssertionResult Run(const ChildCommand& command) {
    const ChildResult result = RunBounded(command, std::chrono::seconds(20), 4096, ChildErrors::WithOutput);
    if (result.Succeeded()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << command.CommandLine() << ": " << result.OutputText();
  }

  // The lines of a proxy's log that tunnelled to the service.
  static std::vector<std::string> Tunnels(const Proxy& proxy) {
    const char* name = proxy.port == kNegotiate.port ? "/negotiate" : proxy.port == kNtlm.port ? "/ntlm" : "/both";
    const std::string log = ReadFile(Dir() + name + "/access.log");
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.find("TCP_TUNNEL/200") != std::string::npos && line.find(QV_HOST_SITE ":443") != std::string::npos)
        lines.push_back(line);
    return lines;
  }
};

TEST_P(DomainProxyTest, ThePeerAuthenticatesAsTheProxyAsks) {
  const DomainCase& c = GetParam();
  CloseConnections();
  ApplyDesktopSettings(c.desktop);
  if (c.environment) setenv("https_proxy", ("http://" + kProxyName + std::to_string(kNegotiate.port)).c_str(), 1);
  ASSERT_TRUE(Run(c.ticket ? ChildCommand{"kinit", "-k", "-t", Dir() + "/anna.keytab", "anna@OFFICE.TEST"}
                           : ChildCommand{"kdestroy", "-q", "-A"}));
  const Proxy& proxy = c.desktop.port == kNtlm.port ? kNtlm : c.desktop.port == kBoth.port ? kBoth : kNegotiate;
  const size_t tunnelsBefore = Tunnels(proxy).size();
  const size_t before = ServiceRecords().size();
  const std::string report = RunDownload();
  const std::vector<nlohmann::json> made = RecordsSince(before);
  if (c.failure.empty()) {
    ExpectBothFrom(report, made, proxy.outgoing);
    CloseConnections();
    ASSERT_TRUE(WaitFor("the proxy's log of the tunnel", [&] { return Tunnels(proxy).size() > tunnelsBefore; }));
    const std::vector<std::string> tunnels = Tunnels(proxy);
    for (size_t i = tunnelsBefore; i < tunnels.size(); ++i)
      EXPECT_NE(tunnels[i].find(c.loggedUser), std::string::npos) << "by the proxy's own log: " << tunnels[i];
  } else {
    EXPECT_EQ(report.rfind("DownloadFailed(" + c.failure, 0), 0u) << report;
    EXPECT_TRUE(made.empty());
  }
  EXPECT_EQ(report.find(kPassword), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Domain, DomainProxyTest, ::testing::ValuesIn(kDomainCases), CaseName());

// The lookup on its own, without the downloader.
class DesktopProxyLookupTest : public WorkerFixture {
 protected:
  void TearDown() override {
    for (const char* schema : {"org.gnome.system.proxy", "org.gnome.system.proxy.https"}) ResetAll(Settings(schema).get());
    g_settings_sync();
    // The PAC runner goes with the test. Its session bus stays: GLib ends a
    // process whose session bus goes away, and the sandbox ends it anyway.
    RunBounded({"pkill", "-f", "silent_pac_runner"}, std::chrono::seconds(10), 4096);
    WorkerFixture::TearDown();
  }
};

TEST_F(DesktopProxyLookupTest, ALookupReplacedAndThenLeftIsNeverAnswered) {
  ApplyDesktopSettings({"manual", "https", kOpen.port});
  int answers = 0;
  auto proxy = std::make_unique<DesktopProxy>();
  proxy->Ask("https://" QV_HOST_SITE "/", [&](std::optional<ProxyRoute>, const wxString&) { ++answers; });
  proxy->Ask("https://" QV_HOST_SITE "/", [&](std::optional<ProxyRoute>, const wxString&) { ++answers; });
  proxy.reset();
  PumpFor(1s);
  EXPECT_EQ(answers, 0);
}

// A PAC runner that takes the question and never answers: the lookup ends
// at its own deadline, not at the bus's 25 seconds.
TEST_F(DesktopProxyLookupTest, AResolverThatNeverAnswersFailsAtTheDeadline) {
  ASSERT_TRUE(UseSessionBus());
  const std::string ready = ScratchPath("pac-runner-ready");
  RemoveFile(ready);
  const std::string runner = std::string(std::getenv("QV_SOURCE_DIR")) + "/tests/download/silent_pac_runner.py";
  ASSERT_TRUE(LaunchDetached({runner, ready}));
  ASSERT_TRUE(WaitFor("the PAC runner on the bus", [&] { return Exists(ready); }, 10s));
  SettingsPtr settings = Settings("org.gnome.system.proxy");
  g_settings_set_string(settings.get(), "mode", "auto");
  g_settings_set_string(settings.get(), "autoconfig-url", "https://" QV_HOST_SITE "/proxy.pac");
  g_settings_sync();

  std::optional<wxString> error;
  DesktopProxy proxy;
  proxy.SetDeadline(1s);
  proxy.Ask("https://" QV_HOST_SITE "/", [&](std::optional<ProxyRoute>, const wxString& why) { error = why; });
  ASSERT_TRUE(WaitFor("the lookup's end", [&] { return error.has_value(); }, 10s));
  EXPECT_EQ(error->utf8_string(), "The desktop's proxy settings gave no answer within 1 seconds.");
}

// The desktop's proxy set by an auto-configuration file, which nginx
// serves: GLib asks glib-pacrunner, started by the session bus, which has
// libproxy evaluate it.
class AutoConfigurationTest : public ProxyFixture {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InSandbox());
    ASSERT_TRUE(UseSessionBus());
    MapProxyHost();
    ASSERT_TRUE(StartProxy(kOpen));
    const std::string site = ScratchPath("pac-site");
    ASSERT_TRUE(StartSandboxService("range_site.sh", site));
    WriteFile(site + "/files/proxy.pac", "function FindProxyForURL(url, host) {\n"
                                         "  if (host == \"" QV_HOST_SITE "\") return \"PROXY " +
                                             std::string(kProxyHost) + ":" + std::to_string(kOpen.port) +
                                             "\";\n"
                                             "  return \"DIRECT\";\n"
                                             "}\n");
  }

 protected:
  void TearDown() override {
    ResetAll(Settings("org.gnome.system.proxy").get());
    g_settings_sync();
    ProxyFixture::TearDown();
  }

  // The tunnels the open proxy's log records to a host.
  static size_t TunnelsTo(const std::string& host) {
    std::istringstream log(ReadFile(ScratchPath(TinyproxyName(kOpen) + ".log")));
    size_t tunnels = 0;
    for (std::string line; std::getline(log, line);)
      if (line.find("CONNECT " + host + ":443") != std::string::npos) ++tunnels;
    return tunnels;
  }
};

TEST_F(AutoConfigurationTest, TheFileSendsEachHostItsWay) {
  SettingsPtr settings = Settings("org.gnome.system.proxy");
  g_settings_set_string(settings.get(), "mode", "auto");
  g_settings_set_string(settings.get(), "autoconfig-url", "http://" QV_HOST_SITE ":8450/proxy.pac");
  g_settings_sync();
  struct Route {
    std::string host;
    const char* peer;
    size_t tunnels;
  };
  for (const Route& route : {Route{QV_HOST_SITE, kOpen.outgoing, 1}, Route{QV_HOST_YANDEX, kDirect, 0}}) {
    CloseConnections();
    const size_t tunnelsBefore = TunnelsTo(route.host);
    const size_t before = ServiceRecords().size();
    const wxString address = wxString::FromUTF8("https://" + route.host + "/files/" + route.host + ".deb?size=1000");
    const std::string report = Report([&] { downloader_->DownloadFile(address); });
    EXPECT_EQ(report, "DownloadSucceeded") << route.host;
    const std::vector<nlohmann::json> made = RecordsSince(before);
    ASSERT_EQ(made.size(), 1u) << route.host;
    EXPECT_EQ(made.front().at("peer"), route.peer) << route.host;
    EXPECT_EQ(TunnelsTo(route.host) - tunnelsBefore, route.tunnels) << "by the proxy's own log, for " << route.host;
  }
}

// A security gateway that re-signs HTTPS (mitmproxy, as the desktop's
// proxy): its certificates do not verify until its CA joins the system's
// trust store. The message calls the connection intercepted and gives the
// fingerprint of the certificate the gateway presents, for an
// administrator to check before trusting its CA; then the run passes
// through it.
class GatewayTest : public ProxyFixture {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(StartSandboxService("gateway.sh", Dir()));
  }

 protected:
  static std::string Dir() { return ScratchPath("gateway"); }

  // The certificate the gateway presents for the service's host, as
  // OpenSSL's own client receives it through the gateway.
  static std::string PresentedCertificate() {
    const ChildResult shown = RunBounded({"openssl", "s_client", "-proxy", "127.0.0.1:8081", "-connect",
                                          QV_HOST_SITE ":443", "-servername", QV_HOST_SITE},
                                         std::chrono::seconds(20), 65536);
    EXPECT_TRUE(shown.Succeeded()) << shown.output;
    return shown.output;
  }

  // The lines of the gateway's log that name the service's host.
  static size_t LinesNamingTheSite() {
    std::istringstream log(ReadFile(Dir() + "/mitm.log"));
    size_t lines = 0;
    for (std::string line; std::getline(log, line);)
      if (line.find(QV_HOST_SITE) != std::string::npos) ++lines;
    return lines;
  }
};

TEST_F(GatewayTest, IsAnInterceptionWithTheFingerprintOfItsCertificateAndOnceTrustedLetsTheRunThrough) {
  ApplyDesktopSettings({"manual", "https", 8081});
  size_t before = ServiceRecords().size();
  const std::string refused = RunDownload();
  EXPECT_EQ(
      refused.rfind("DownloadFailed(The connection to " QV_HOST_SITE " was intercepted and may be under attack", 0), 0u)
      << refused;
  const wxString fingerprint = CertificateProbe::Fingerprint(PresentedCertificate());
  ASSERT_FALSE(fingerprint.empty());
  EXPECT_NE(refused.find("SHA-256 fingerprint, " + fingerprint.utf8_string() + ","), std::string::npos) << refused;
  EXPECT_EQ(refused.find("mitmproxy"), std::string::npos) << "the issuer it claims is not shown: " << refused;
  EXPECT_EQ(refused.find("sudo"), std::string::npos) << "no command to trust it: " << refused;
  EXPECT_TRUE(RecordsSince(before).empty()) << "nothing passed the gateway";
  // The gateway writes its log as it goes, after the refused handshake.
  EXPECT_TRUE(WaitFor("the gateway's own log to show the attempt", [] { return LinesNamingTheSite() > 0; }, 10s));

  // The administrator adds the gateway's CA; the next try trusts it.
  const std::string bundle = "/etc/ssl/certs/ca-certificates.crt";
  WriteFile(bundle, ReadFile(bundle) + ReadFile(Dir() + "/mitm/mitmproxy-ca-cert.pem"));
  const size_t linesBefore = LinesNamingTheSite();
  before = ServiceRecords().size();
  EXPECT_EQ(RunDownload(), "DownloadSucceeded");
  EXPECT_EQ(RecordsSince(before).size(), 2u) << "the link request and the archive";
  EXPECT_TRUE(WaitFor("both requests in the gateway's own log",
                      [linesBefore] { return LinesNamingTheSite() >= linesBefore + 2; }, 10s));
}

}  // namespace
