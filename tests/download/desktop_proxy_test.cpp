// The desktop's proxy settings at work: GNOME's settings written through
// GSettings into its keyfile backend, read by GLib's proxy resolver, and the
// real downloader's requests going through real proxies (tinyproxy) in the
// sandbox to the local service, which records whom it was spoken to by.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "build_settings.h"
#include "core/worker_fixture.h"
#include "download/desktop_proxy.h"
#include "download/downloader.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "system/bounded_run.h"
#include "system/detached_launch.h"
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

testing::AssertionResult StartProxy(const Proxy& proxy) {
  const std::string name = "tinyproxy-" + std::to_string(proxy.port);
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

class DesktopProxyTest : public WorkerFixture, public ::testing::WithParamInterface<ProxyCase> {
 public:
  static void SetUpTestSuite() {
    ASSERT_TRUE(InSandbox());
    WriteFile("/etc/hosts", ReadFile("/etc/hosts") + "127.0.0.1 " + kProxyHost + "\n");
    for (const Proxy* proxy : {&kOpen, &kWithPassword, &kRefusing}) ASSERT_TRUE(StartProxy(*proxy));
  }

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

  // The link request and the archive's download, to their one report.
  std::string RunDownload() {
    downloader_->GetLinkAndDownloadCsp("https://" QV_HOST_SITE "/products/csp/downloads/v1/getlink", "channel=0");
    EXPECT_TRUE(WaitFor("the downloader's report", [&] { return !model->reports.empty(); }, 30s));
    return model->reports.empty() ? "no report" : model->reports.front();
  }

  std::string downloads_;
  std::unique_ptr<Downloader> downloader_;
};

TEST_P(DesktopProxyTest, RequestsGoWhereTheSettingsSay) {
  const ProxyCase& c = GetParam();
  ApplyDesktopSettings(c.desktop);
  if (c.environmentPort != 0)
    setenv("https_proxy", ("http://" + kProxyName + std::to_string(c.environmentPort)).c_str(), 1);
  const size_t before = ServiceRecords().size();
  const std::string report = RunDownload();
  const std::vector<nlohmann::json> records = ServiceRecords();
  const std::vector<nlohmann::json> made(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
  if (c.failure.empty()) {
    EXPECT_EQ(report, "DownloadSucceeded");
    ASSERT_EQ(made.size(), 2u) << "the link request and the archive";
    for (const nlohmann::json& record : made) EXPECT_EQ(record.at("peer"), c.peer) << record;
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
  const ChildResult bus =
      RunBounded({"dbus-daemon", "--session", "--fork", "--print-address=1"}, std::chrono::seconds(10), 4096);
  ASSERT_TRUE(bus.Succeeded()) << bus.output;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.output.substr(0, bus.output.find('\n')).c_str(), 1);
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

}  // namespace
