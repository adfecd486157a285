// The controller's stage machine, driven through its real window: for each
// stage and outcome, what the user sees and which step runs next.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "core/controller_fixture.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"

using namespace qvtest;

namespace {

constexpr int P = 0;  // pending
constexpr int I = 1;  // in progress
constexpr int S = 2;  // succeeded
constexpr int F = 3;  // failed
constexpr int kAnyGauge = -1;

const std::string kVerifyInstalled =
    "VerifyIntegrity(/home/user/Downloads/qvcsp 5.0.tgz|qvverify -check \"qvcsp 5.0.tgz\"|installed)";
const std::string kVerifyShipped =
    "VerifyIntegrity(/home/user/Downloads/qvcsp 5.0.tgz|qvverify -check \"qvcsp 5.0.tgz\"|shipped)";
const std::string kInstallCsp = "InstallCsp(/home/user/Downloads/qvcsp 5.0.tgz)";
const std::string kFallbackNote =
    "This is a normal situation if Quenvar Master is launched on a workstation where Quenvar CSP has not "
    "previously been used (qvverify utility is missing), or an outdated version of qvverify is detected.\n";

struct Case {
  const char* name;
  BrowserOption browser;
  Outcome before;
  Outcome outcome;
  Stage stage;
  std::string log;
  std::vector<int> rows;
  int gauge;
  std::vector<std::string> calls;
  bool timerRunning;
  bool inputsEnabled;
  bool closeAllowed;
  std::string actionButton;  // empty: hidden
  bool reinstall;
};


const BrowserOption Y = BrowserOption::Yandex;

const Case kCases[] = {
    {"CspDownloadSucceeds", Y, Nothing(), DownloadOk(), Stage::IntegrityCheck,
     "[P]Downloaded Quenvar CSP 5.0.13000 distribution: /home/user/Downloads/qvcsp 5.0.tgz\n"
     "Verifying integrity with command:\n\"qvverify -check \"qvcsp 5.0.tgz\"\"\n",
     {S, P, P, P, P, P}, 100, {kVerifyInstalled}, false, false, true, "", false},
    {"CspDownloadFails", Y, Nothing(), DownloadFails("Connection refused"), Stage::Initial,
     "[R]Error while downloading Quenvar CSP\nConnection refused\n", {F, P, P, P, P, P}, 0, {}, false, true, true, "",
     false},
    {"InstalledVerifierRuns", Y, DownloadOk(), Integrity(IntegrityStatus::Running), Stage::IntegrityCheck, "",
     {S, I, P, P, P, P}, kAnyGauge, {}, false, false, true, "", false},
    {"InstalledVerifierPasses", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::Passed), Stage::CspInstall, "",
     {S, S, I, P, P, P}, kAnyGauge, {kInstallCsp}, false, false, false, "", false},
    {"InstalledVerifierFailsFallsBack", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::Failed),
     Stage::IntegrityCheck, "[P]Integrity check with installed qvverify failed.\n" + kFallbackNote,
     {S, I, P, P, P, P}, kAnyGauge, {kVerifyShipped}, false, false, true, "", false},
    {"InstalledVerifierMissingFallsBack", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::LaunchFailed),
     Stage::IntegrityCheck, "[P]Failed to find previously installed qvverify.\n" + kFallbackNote,
     {S, I, P, P, P, P}, kAnyGauge, {kVerifyShipped}, false, false, true, "", false},
    {"ShippedVerifierPassesAsksUser", Y, AtShippedVerifier(), Integrity(IntegrityStatus::Passed),
     Stage::IntegrityCheck,
     "[P]Integrity is partially verified using built-in tools. According to documentation you should verify "
     "downloaded distribution integrity using trusted qvverify.\n",
     {S, I, P, P, P, P}, 50, {}, false, false, true, "I have verified downloaded distribution integrity", false},
    {"UserConfirmsIntegrity", Y, Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)}), UserConfirms(),
     Stage::CspInstall, "", {S, S, I, P, P, P}, kAnyGauge, {kInstallCsp}, false, false, false, "", false},
    {"ShippedVerifierFails", Y, AtShippedVerifier(), Integrity(IntegrityStatus::Failed), Stage::Initial,
     "[R]Downloaded file is corrupted.\n", {S, F, P, P, P, P}, 0, {}, false, true, true, "", false},
    {"ShippedVerifierCannotStart", Y, Then({AtIntegrityCheck(), Integrity(IntegrityStatus::LaunchFailed)}),
     Integrity(IntegrityStatus::LaunchFailed), Stage::Initial, "[R]Failed to launch embedded qvverify.\n",
     {S, F, P, P, P, P}, 0, {}, false, true, true, "", false},
    {"IntegrityNotCheckedIgnored", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::NotChecked),
     Stage::IntegrityCheck, "", {S, I, P, P, P, P}, kAnyGauge, {}, false, false, true, "", false},
    {"UnknownIntegrityStatusIgnored", Y, AtIntegrityCheck(), Integrity(static_cast<IntegrityStatus>(9)),
     Stage::IntegrityCheck, "", {S, I, P, P, P, P}, kAnyGauge, {}, false, false, true, "", false},
    {"CspInstalledBrowserFollows", Y, AtCspInstall(), Installed(InstallStatus::Succeeded), Stage::BrowserDownload,
     "[G]Install succeeded\n", {S, S, S, P, P, P}, 100, {"DownloadBrowser(1)"}, true, false, true, "", false},
    {"CspInstalledFalkettFollows", BrowserOption::Falkett, AtCspInstall(), Installed(InstallStatus::Succeeded),
     Stage::BrowserDownload, "[G]Install succeeded\n", {S, S, S, P, P, P}, 100, {"DownloadBrowser(2)"}, true,
     false, true, "", false},
    {"CspInstalledNoBrowser", BrowserOption::Nothing, AtCspInstall(), Installed(InstallStatus::Succeeded),
     Stage::PluginTest, "[G]Install succeeded\n", {S, S, S, P, P, P}, 100, {"LaunchBrowser()"}, false, false, false,
     "", true},
    {"CspSameOrNewerSkipped", Y, AtCspInstall(), Installed(InstallStatus::SameOrNewerInstalled),
     Stage::BrowserDownload, "[P]Installed version is the same or newer. Installation will be skipped\n",
     {S, S, S, P, P, P}, 100, {"DownloadBrowser(1)"}, true, false, true, "", false},
    {"CspInstallFails", Y, AtCspInstall(), Installed(InstallStatus::Failed, "Current command:\ntar xf a\n"),
     Stage::Initial, "[R]Error occurred during installation\n", {S, S, F, P, P, P}, 0, {}, false, true, true,
     "Show installation details", false},
    {"CspSourceNotFound", Y, AtCspInstall(), Installed(InstallStatus::SourceNotFound), Stage::Initial,
     "[R]Failed to find source app\n", {S, S, F, P, P, P}, 0, {}, false, true, true, "", false},
    {"CspTmpDirFailed", Y, AtCspInstall(), Installed(InstallStatus::TmpDirFailed), Stage::Initial,
     "[R]Failed to create tmp directory, maybe no space left\n", {S, S, F, P, P, P}, 0, {}, false, true, true, "",
     false},
    {"InstallNoResultIgnored", Y, AtCspInstall(), Installed(InstallStatus::NoResult), Stage::CspInstall, "",
     {S, S, I, P, P, P}, kAnyGauge, {}, false, false, false, "", false},
    {"InstallValueOneIgnored", Y, AtCspInstall(), Installed(static_cast<InstallStatus>(1)), Stage::CspInstall, "",
     {S, S, I, P, P, P}, kAnyGauge, {}, false, false, false, "", false},
    {"InstallValueEightIgnored", Y, AtCspInstall(), Installed(static_cast<InstallStatus>(8)), Stage::CspInstall, "",
     {S, S, I, P, P, P}, kAnyGauge, {}, false, false, false, "", false},
    {"BrowserDownloaded", Y, AtBrowserDownload(), DownloadOk(), Stage::BrowserInstall,
     "[P]Browser was successfully downloaded\n", {S, S, S, S, I, P}, kAnyGauge, {"InstallBrowser()"}, false, false,
     false, "", false},
    {"BrowserDownloadFails", Y, AtBrowserDownload(), DownloadFails("HTTP 404"), Stage::Initial,
     "[R]Error while downloading browser\nHTTP 404\n", {S, S, S, F, P, P}, 0, {}, false, true, true, "", false},
    {"BrowserInstalled", Y, AtBrowserInstall(), Installed(InstallStatus::Succeeded), Stage::PluginTest,
     "[G]Install succeeded\n", {S, S, S, S, S, P}, 100, {"LaunchBrowser()"}, false, false, false, "", true},
    {"BrowserAlreadyInstalled", Y, AtBrowserInstall(), Installed(InstallStatus::AlreadyInstalled),
     Stage::PluginTest, "[P]Browser is already installed. Installation will be skipped\n", {S, S, S, S, S, P}, 100,
     {"LaunchBrowser()"}, false, false, false, "", true},
    {"BrowserInstallFailsStillTests", Y, AtBrowserInstall(), Installed(InstallStatus::Failed, "script log"),
     Stage::PluginTest, "[R]Error occurred during installation\n", {S, S, S, S, F, P}, 0, {"LaunchBrowser()"}, false,
     false, false, "Show installation details", false},
    {"BrowserTmpDirFailedStillTests", Y, AtBrowserInstall(), Installed(InstallStatus::TmpDirFailed),
     Stage::PluginTest, "[R]Failed to create tmp directory, maybe no space left\n", {S, S, S, S, F, P}, 0,
     {"LaunchBrowser()"}, false, false, false, "", false},
    {"PluginTestOpened", Y, AtPluginTest(), BrowserLaunched(true), Stage::PluginTest,
     "[P]Found suitable browser and opened url:\nhttps://x/master/hello\n", {S, S, S, S, S, S}, 100, {}, false, true,
     true, "", true},
    {"PluginTestNoBrowser", Y, AtPluginTest(), BrowserLaunched(false), Stage::PluginTest,
     "[P]Failed to find suitable browser.\n", {S, S, S, S, S, F}, 0, {}, false, true, true, "", true},
};

class ControllerTransitionTest : public ControllerFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ControllerTransitionTest, ShowsOutcomeAndTakesNextStep) {
  const Case& c = GetParam();
  Create();
  StartRun(c.browser);
  c.before(*this);
  Settle();
  const long logMark = window->LogEnd();
  const size_t callMark = model->calls.size();

  c.outcome(*this);
  Settle();

  EXPECT_EQ(controller->GetCurrentStage(), c.stage);
  EXPECT_EQ(window->ColouredLog(logMark), c.log);
  EXPECT_EQ(window->RowStates(), c.rows);
  if (c.gauge != kAnyGauge) {
    EXPECT_EQ(window->ProgressBar()->GetValue(), c.gauge);
  }
  EXPECT_EQ(std::vector<std::string>(model->calls.begin() + callMark, model->calls.end()), c.calls);
  EXPECT_EQ(window->NameEntry()->IsEnabled(), c.inputsEnabled);
  EXPECT_EQ(window->CloseAllowed(), c.closeAllowed);
  EXPECT_EQ(window->ActionButton()->IsShown(), !c.actionButton.empty());
  if (!c.actionButton.empty()) {
    EXPECT_EQ(window->ActionButton()->GetLabel().utf8_string(), c.actionButton);
  }
  EXPECT_EQ(window->StartButton()->GetLabel() == "Reinstall", c.reinstall);

  const int queries = model->progressQueries;
  if (c.timerRunning) {
    EXPECT_TRUE(WaitFor([&] { return model->progressQueries >= queries + 2; }, 2s));
    EXPECT_EQ(window->RowState(c.stage), I) << "the running download shows its progress";
    EXPECT_EQ(window->ProgressBar()->GetValue(), 25);
  } else {
    PumpFor(350ms);
    EXPECT_EQ(model->progressQueries, queries) << "the progress timer still runs";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerTransitionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

using ControllerTest = ControllerFixture;

TEST_F(ControllerTest, StartShowsTheRunAndPollsTheDownload) {
  Create();
  const long mark = window->LogEnd();
  StartRun(BrowserOption::Yandex);
  EXPECT_EQ(model->calls, std::vector<std::string>{"DownloadCsp(Ivan Petrov|ivan@example.org)"});
  EXPECT_EQ(window->ColouredLog(mark), "[P]Installation log:\n");
  EXPECT_EQ(window->RowStates(), (std::vector<int>{I, P, P, P, P, P}));
  EXPECT_FALSE(window->StartButton()->IsEnabled());
  EXPECT_TRUE(WaitFor([&] { return window->ProgressBar()->GetValue() == 25; }, 2s));
}

TEST_F(ControllerTest, DownloadRequestFailingBeforeStartReturnsEndsTheRun) {
  Create([](ScriptedModel& m) {
    m.onDownloadCsp = [&m] { m.Controller()->OnDownloadFailed("could not create the request"); };
  });
  const long mark = window->LogEnd();
  StartRun(BrowserOption::Yandex);
  EXPECT_EQ(controller->GetCurrentStage(), Stage::Initial);
  EXPECT_EQ(window->ColouredLog(mark),
            "[P]Installation log:\n[R]Error while downloading Quenvar CSP\ncould not create the request\n");
  // No display follows the failure: the first row stays failed.
  EXPECT_EQ(window->RowStates(), (std::vector<int>{F, P, P, P, P, P}));
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  PumpFor(300ms);
  EXPECT_EQ(model->progressQueries, 0);
}

TEST_F(ControllerTest, VerifierAndLauncherReportingInsideTheirStartRunOnToTheEnd) {
  Create([](ScriptedModel& m) {
    m.onVerifyIntegrity = [&m] {
      m.Controller()->OnIntegrityStatus(IntegrityStatus::Running);
      m.Controller()->OnIntegrityStatus(IntegrityStatus::Passed);
    };
    m.onLaunchBrowser = [&m] { m.Controller()->OnBrowserStatus(true, "opened"); };
  });
  StartRun(BrowserOption::Nothing);
  DownloadOk()(*this);
  EXPECT_EQ(controller->GetCurrentStage(), Stage::CspInstall);
  EXPECT_EQ(window->RowStates(), (std::vector<int>{S, S, I, P, P, P}));
  Installed(InstallStatus::Succeeded)(*this);
  Settle();
  EXPECT_EQ(controller->GetCurrentStage(), Stage::PluginTest);
  EXPECT_EQ(window->RowStates(), (std::vector<int>{S, S, S, P, P, S}));
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  EXPECT_TRUE(window->CloseAllowed());
  EXPECT_FALSE(window->RowShown(Stage::BrowserDownload));
}

TEST_F(ControllerTest, SecondRunStartsOverAndKeepsEarlierDetails) {
  Create();
  StartRun(BrowserOption::Yandex);
  Then({AtCspInstall(), Installed(InstallStatus::Failed, "first failure log")})(*this);
  ASSERT_EQ(controller->GetInstallationDetails(), "first failure log");
  model->calls.clear();
  Click(window->StartButton());
  ASSERT_TRUE(WaitFor([&] { return !model->calls.empty(); }));
  EXPECT_EQ(model->calls, std::vector<std::string>{"DownloadCsp(Ivan Petrov|ivan@example.org)"});
  EXPECT_EQ(window->RowStates(), (std::vector<int>{I, P, P, P, P, P}));
  EXPECT_FALSE(window->ActionButton()->IsShown());
  EXPECT_EQ(controller->GetInstallationDetails(), "first failure log");
  // A successful download starts with the installed verifier again.
  Then({DownloadOk()})(*this);
  EXPECT_EQ(model->calls.back(), kVerifyInstalled);
}

TEST_F(ControllerTest, ReportsAfterTheWindowClosedAreDropped) {
  Create();
  StartRun(BrowserOption::Yandex);
  wxTEST_DIALOG(RequestClose(Frame()), wxExpectModal<wxMessageDialog>(wxYES));
  ASSERT_TRUE(WaitFor([&] { return Frame() == nullptr; }));
  EXPECT_EQ(model->calls.back(), "OnClose(1)");
  // The cancelled download's failure and other stragglers reach a controller
  // whose window is gone.
  controller->OnDownloadFailed("cancelled");
  controller->OnDownloadSucceeded();
  controller->OnIntegrityStatus(IntegrityStatus::Passed);
  controller->OnInstallationFinished(InstallStatus::Failed, "late");
  controller->OnBrowserStatus(true, "late");
  const int queries = model->progressQueries;
  PumpFor(300ms);
  EXPECT_EQ(model->progressQueries, queries) << "the progress timer outlived the window";
  EXPECT_EQ(controller->GetCurrentStage(), Stage::CspDownload);
}

}  // namespace
