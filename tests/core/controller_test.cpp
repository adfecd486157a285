// The controller's stage machine, driven through its real window: for each
// stage and outcome, what the user sees and which step runs next.
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "core/controller_fixture.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

// Lies outside the gauge values the cases expect, 0 to 100, so it cannot be mistaken for one.
constexpr int kAnyGauge = -1;

// Calls are compared as text, so this must match the model's record exactly: the archive and
// command from the fixture, then which verifier was asked for. The last field is all that tells a
// first attempt from the fallback.
const std::string kVerifyInstalled =
    "VerifyIntegrity(/home/user/Downloads/qvcsp 5.0.tgz|qvverify -check \"qvcsp 5.0.tgz\"|installed)";
const std::string kVerifyShipped =
    "VerifyIntegrity(/home/user/Downloads/qvcsp 5.0.tgz|qvverify -check \"qvcsp 5.0.tgz\"|shipped)";
const std::string kInstallCsp = "InstallCsp(/home/user/Downloads/qvcsp 5.0.tgz)";
// Follows the reason line in every case where the installed verifier gives way to the shipped one.
// It ends in a newline because the log is compared whole.
const std::string kFallbackNote =
    "This is a normal situation if Quenvar Master is launched on a workstation where Quenvar CSP has not "
    "previously been used (qvverify utility is missing), or an outdated version of qvverify is detected.\n";

// What the window and the model show once the outcome has been handled.
// Unless a case says otherwise: no log, the gauge not checked, no calls,
// the progress timer stopped, the inputs disabled, closing allowed, no
// action button, and the start button not offering a reinstallation.
struct Expected {
  Stage stage = Stage::Initial;
  // Only the text added by the outcome itself, with the colour markers that the probe puts in
  // front, such as [P] or [R].
  std::string log;
  // The type is written with its namespace because the setter below has the same name and would
  // hide it inside this struct.
  qvtest::Rows rows;
  int gauge = kAnyGauge;
  // Only the calls made while the outcome was handled, in order. An empty list is a demand too:
  // the outcome must start nothing.
  std::vector<std::string> calls;
  bool timerRunning = false;
  bool inputsEnabled = false;
  bool closeAllowed = true;
  std::string actionButton;  // empty: hidden
  bool reinstall = false;

  // The comma operator does the assignment first and then yields the object, which lets the calls
  // be chained. The chain works on the temporary from Expect, which lives until the table entry
  // has copied it.
  Expected& Log(std::string text) { return log = std::move(text), *this; }
  Expected& Rows(qvtest::Rows states) { return rows = std::move(states), *this; }
  Expected& Gauge(int value) { return gauge = value, *this; }
  Expected& Calls(std::vector<std::string> steps) { return calls = std::move(steps), *this; }
  // The flag setters take no argument and only move a flag away from its default, so a case names
  // just what is unusual about it.
  Expected& TimerRunning() { return timerRunning = true, *this; }
  Expected& InputsEnabled() { return inputsEnabled = true, *this; }
  Expected& CloseRefused() { return closeAllowed = false, *this; }
  Expected& ActionButton(std::string label) { return actionButton = std::move(label), *this; }
  Expected& Reinstall() { return reinstall = true, *this; }
};

Expected Expect(Stage stage) {
  Expected expected;
  expected.stage = stage;
  return expected;
}

// The outcome under test is kept apart from the ones that lead up to it. Whatever `before` logs or
// calls is left out of the comparison, so a case describes a single step of the stage machine.
struct Case {
  const char* name;
  BrowserOption browser;
  Outcome before;
  Outcome outcome;
  Expected expected;
};


const BrowserOption Y = BrowserOption::Yandex;

// The strings used here, such as kVerifyInstalled, are built at program start and must stay above
// the table, since objects in one source file are initialised in order of definition. The
// fixture's default texts are constant character arrays, ready before any of that. Statuses that
// mean nothing to the controller have rows as well, for example install values 1 and 8: they must
// leave stage, rows and calls as they were. A failed browser installation still goes on to the
// plugin test, while a failed CSP installation ends the run.
const Case kCases[] = {
    {"CspDownloadSucceeds", Y, NoOutcome(), DownloadOk(),
     Expect(Stage::IntegrityCheck)
         .Log("[P]Downloaded Quenvar CSP 5.0.12500 distribution: /home/user/Downloads/qvcsp 5.0.tgz\n"
              "Verifying integrity with command:\n\"qvverify -check \"qvcsp 5.0.tgz\"\"\n")
         .Rows({S, P, P, P, P, P})
         .Gauge(100)
         .Calls({kVerifyInstalled})},
    // What the server sent is shown whole, hidden characters written out.
    {"ServerTextsWithHiddenCharacters", Y, NoOutcome(),
     DownloadOk("5.0\x1B[2K", "qvverify -check \u202Ezgt.tgz\x07"),
     Expect(Stage::IntegrityCheck)
         .Log("[P]Downloaded Quenvar CSP 5.0\\x1B[2K distribution: /home/user/Downloads/qvcsp 5.0.tgz\n"
              "Verifying integrity with command:\n\"qvverify -check \\u202Ezgt.tgz\\x07\"\n")
         .Rows({S, P, P, P, P, P})
         .Gauge(100)
         .Calls({"VerifyIntegrity(/home/user/Downloads/qvcsp 5.0.tgz|qvverify -check \u202Ezgt.tgz\x07|installed)"})},
    {"CspDownloadFails", Y, NoOutcome(), DownloadFails("Connection refused"),
     Expect(Stage::Initial)
         .Log("[R]Error while downloading Quenvar CSP\nConnection refused\n")
         .Rows({F, P, P, P, P, P})
         .Gauge(0)
         .InputsEnabled()},
    {"InstalledVerifierRuns", Y, DownloadOk(), Integrity(IntegrityStatus::Running),
     Expect(Stage::IntegrityCheck).Rows({S, I, P, P, P, P})},
    {"InstalledVerifierPasses", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::Passed),
     Expect(Stage::CspInstall).Rows({S, S, I, P, P, P}).Calls({kInstallCsp}).CloseRefused()},
    {"InstalledVerifierFailsFallsBack", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::Failed),
     Expect(Stage::IntegrityCheck)
         .Log("[P]Integrity check with installed qvverify failed.\n" + kFallbackNote)
         .Rows({S, I, P, P, P, P})
         .Calls({kVerifyShipped})},
    {"InstalledVerifierMissingFallsBack", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::LaunchFailed),
     Expect(Stage::IntegrityCheck)
         .Log("[P]Failed to find previously installed qvverify.\n" + kFallbackNote)
         .Rows({S, I, P, P, P, P})
         .Calls({kVerifyShipped})},
    {"ShippedVerifierPassesAsksUser", Y, AtShippedVerifier(), Integrity(IntegrityStatus::Passed),
     Expect(Stage::IntegrityCheck)
         .Log("[P]Integrity is partially verified using built-in tools. According to documentation you should verify "
              "downloaded distribution integrity using trusted qvverify.\n")
         .Rows({S, I, P, P, P, P})
         .Gauge(50)
         .ActionButton("I have verified downloaded distribution integrity")},
    {"UserConfirmsIntegrity", Y, Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)}), UserConfirms(),
     Expect(Stage::CspInstall).Rows({S, S, I, P, P, P}).Calls({kInstallCsp}).CloseRefused()},
    {"ShippedVerifierFails", Y, AtShippedVerifier(), Integrity(IntegrityStatus::Failed),
     Expect(Stage::Initial)
         .Log("[R]Downloaded file is corrupted.\n")
         .Rows({S, F, P, P, P, P})
         .Gauge(0)
         .InputsEnabled()},
    {"ShippedVerifierCannotStart", Y, Then({AtIntegrityCheck(), Integrity(IntegrityStatus::LaunchFailed)}),
     Integrity(IntegrityStatus::LaunchFailed),
     Expect(Stage::Initial)
         .Log("[R]Failed to launch embedded qvverify.\n")
         .Rows({S, F, P, P, P, P})
         .Gauge(0)
         .InputsEnabled()},
    // A reason from the verifier says more than the status.
    {"CommandRefusedEndsTheRunAtOnce", Y, AtIntegrityCheck(),
     Integrity(IntegrityStatus::LaunchFailed, "The command names ../old.tgz"),
     Expect(Stage::Initial).Log("[R]The command names ../old.tgz\n").Rows({S, F, P, P, P, P}).Gauge(0).InputsEnabled()},
    {"InstalledVerifierOutOfTimeFallsBack", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::Failed, "Out of time."),
     Expect(Stage::IntegrityCheck).Log("[P]Out of time.\n" + kFallbackNote).Rows({S, I, P, P, P, P}).Calls({kVerifyShipped})},
    {"ShippedVerifierOutOfTime", Y, AtShippedVerifier(), Integrity(IntegrityStatus::Failed, "Out of time."),
     Expect(Stage::Initial).Log("[R]Out of time.\n").Rows({S, F, P, P, P, P}).Gauge(0).InputsEnabled()},
    {"IntegrityNotCheckedIgnored", Y, AtIntegrityCheck(), Integrity(IntegrityStatus::NotChecked),
     Expect(Stage::IntegrityCheck).Rows({S, I, P, P, P, P})},
    {"UnknownIntegrityStatusIgnored", Y, AtIntegrityCheck(), Integrity(static_cast<IntegrityStatus>(9)),
     Expect(Stage::IntegrityCheck).Rows({S, I, P, P, P, P})},
    {"CspInstalledBrowserFollows", Y, AtCspInstall(), Installed(InstallStatus::Succeeded),
     Expect(Stage::BrowserDownload)
         .Log("[G]Install succeeded\n")
         .Rows({S, S, S, P, P, P})
         .Gauge(100)
         .Calls({"DownloadBrowser(Yandex)"})
         .TimerRunning()},
    {"CspInstalledFalkettFollows", BrowserOption::Falkett, AtCspInstall(), Installed(InstallStatus::Succeeded),
     Expect(Stage::BrowserDownload)
         .Log("[G]Install succeeded\n")
         .Rows({S, S, S, P, P, P})
         .Gauge(100)
         .Calls({"DownloadBrowser(Falkett)"})
         .TimerRunning()},
    {"CspInstalledNoBrowser", BrowserOption::Nothing, AtCspInstall(), Installed(InstallStatus::Succeeded),
     Expect(Stage::PluginTest)
         .Log("[G]Install succeeded\n")
         .Rows({S, S, S, P, P, P})
         .Gauge(100)
         .Calls({"LaunchBrowser()"})
         .CloseRefused()
         .Reinstall()},
    {"CspSameOrNewerSkipped", Y, AtCspInstall(), Installed(InstallStatus::SameOrNewerInstalled),
     Expect(Stage::BrowserDownload)
         .Log("[P]Installed version is the same or newer. Installation will be skipped\n")
         .Rows({S, S, S, P, P, P})
         .Gauge(100)
         .Calls({"DownloadBrowser(Yandex)"})
         .TimerRunning()},
    {"CspInstallFails", Y, AtCspInstall(), Installed(InstallStatus::Failed, "Current command:\ntar xf a\n"),
     Expect(Stage::Initial)
         .Log("[R]Error occurred during installation\n")
         .Rows({S, S, F, P, P, P})
         .Gauge(0)
         .InputsEnabled()
         .ActionButton("Show installation details")},
    {"CspSourceNotFound", Y, AtCspInstall(), Installed(InstallStatus::SourceNotFound),
     Expect(Stage::Initial).Log("[R]Failed to find source app\n").Rows({S, S, F, P, P, P}).Gauge(0).InputsEnabled()},
    {"CspTmpDirFailed", Y, AtCspInstall(), Installed(InstallStatus::TmpDirFailed),
     Expect(Stage::Initial)
         .Log("[R]Failed to create tmp directory, maybe no space left\n")
         .Rows({S, S, F, P, P, P})
         .Gauge(0)
         .InputsEnabled()},
    {"InstallNoResultIgnored", Y, AtCspInstall(), Installed(InstallStatus::NoResult),
     Expect(Stage::CspInstall).Rows({S, S, I, P, P, P}).CloseRefused()},
    {"InstallValueOneIgnored", Y, AtCspInstall(), Installed(static_cast<InstallStatus>(1)),
     Expect(Stage::CspInstall).Rows({S, S, I, P, P, P}).CloseRefused()},
    {"InstallValueEightIgnored", Y, AtCspInstall(), Installed(static_cast<InstallStatus>(8)),
     Expect(Stage::CspInstall).Rows({S, S, I, P, P, P}).CloseRefused()},
    {"BrowserDownloaded", Y, AtBrowserDownload(), DownloadOk(),
     Expect(Stage::BrowserInstall)
         .Log("[P]Browser was successfully downloaded\n")
         .Rows({S, S, S, S, I, P})
         .Calls({"InstallBrowser()"})
         .CloseRefused()},
    {"BrowserDownloadFails", Y, AtBrowserDownload(), DownloadFails("HTTP 404"),
     Expect(Stage::Initial)
         .Log("[R]Error while downloading browser\nHTTP 404\n")
         .Rows({S, S, S, F, P, P})
         .Gauge(0)
         .InputsEnabled()},
    {"BrowserInstalled", Y, AtBrowserInstall(), Installed(InstallStatus::Succeeded),
     Expect(Stage::PluginTest)
         .Log("[G]Install succeeded\n")
         .Rows({S, S, S, S, S, P})
         .Gauge(100)
         .Calls({"LaunchBrowser()"})
         .CloseRefused()
         .Reinstall()},
    {"BrowserAlreadyInstalled", Y, AtBrowserInstall(), Installed(InstallStatus::AlreadyInstalled),
     Expect(Stage::PluginTest)
         .Log("[P]Browser is already installed. Installation will be skipped\n")
         .Rows({S, S, S, S, S, P})
         .Gauge(100)
         .Calls({"LaunchBrowser()"})
         .CloseRefused()
         .Reinstall()},
    {"BrowserInstallFailsStillTests", Y, AtBrowserInstall(), Installed(InstallStatus::Failed, "script log"),
     Expect(Stage::PluginTest)
         .Log("[R]Error occurred during installation\n")
         .Rows({S, S, S, S, F, P})
         .Gauge(0)
         .Calls({"LaunchBrowser()"})
         .CloseRefused()
         .ActionButton("Show installation details")},
    {"BrowserTmpDirFailedStillTests", Y, AtBrowserInstall(), Installed(InstallStatus::TmpDirFailed),
     Expect(Stage::PluginTest)
         .Log("[R]Failed to create tmp directory, maybe no space left\n")
         .Rows({S, S, S, S, F, P})
         .Gauge(0)
         .Calls({"LaunchBrowser()"})
         .CloseRefused()},
    {"PluginTestOpened", Y, AtPluginTest(), BrowserLaunched(true),
     Expect(Stage::PluginTest)
         .Log("[P]Found suitable browser and opened url:\nhttps://x/master/hello\n")
         .Rows({S, S, S, S, S, S})
         .Gauge(100)
         .InputsEnabled()
         .Reinstall()},
    {"PluginTestNoBrowser", Y, AtPluginTest(), BrowserLaunched(false),
     Expect(Stage::PluginTest)
         .Log("[P]Failed to find suitable browser.\n")
         .Rows({S, S, S, S, S, F})
         .Gauge(0)
         .InputsEnabled()
         .Reinstall()},
};

// The fixture is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ControllerTransitionTest : public ControllerFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(ControllerTransitionTest, ShowsOutcomeAndTakesNextStep) {
  const Case& c = GetParam();
  const Expected& e = c.expected;
  Create();
  StartRun(c.browser);
  c.before(*this);
  // Pending window events are handled before the marks are taken, so that late effects of the
  // preparation are not counted as the outcome's.
  Settle();
  const long logMark = window->LogEnd();
  // In InstalledVerifierFailsFallsBack, the preparation records DownloadCsp and the installed
  // verification, so the mark is 2. The outcome adds one call, and only the entries from index 2
  // on are compared, here the shipped verification.
  const size_t callMark = model->calls.size();

  c.outcome(*this);
  Settle();

  EXPECT_EQ(controller->GetCurrentStage(), e.stage);
  EXPECT_EQ(window->ColouredLog(logMark), e.log);
  EXPECT_EQ(window->RowStates(), e.rows);
  // The gauge is left unchecked where a case states no value, as while a verifier is running.
  if (e.gauge != kAnyGauge) {
    EXPECT_EQ(window->ProgressBar()->GetValue(), e.gauge);
  }
  // Compares the whole tail, so a missing step, an extra one or a changed order each fails the
  // case.
  EXPECT_EQ(std::vector<std::string>(model->calls.begin() + callMark, model->calls.end()), e.calls);
  // The name field stands for all the inputs here; the others are not looked at.
  EXPECT_EQ(window->NameEntry()->IsEnabled(), e.inputsEnabled);
  EXPECT_EQ(window->CloseAllowed(), e.closeAllowed);
  // An empty label means the button must be hidden, and its text is then not compared, since a
  // hidden button may keep an old one.
  EXPECT_EQ(window->ActionButton()->IsShown(), !e.actionButton.empty());
  if (!e.actionButton.empty()) {
    EXPECT_EQ(window->ActionButton()->GetLabel().utf8_string(), e.actionButton);
  }
  // Checked in both directions: a case without Reinstall fails if the label appears anyway.
  EXPECT_EQ(window->StartButton()->GetLabel() == "Reinstall", e.reinstall);

  // Taken after the outcome has settled, so polls from an earlier download stage do not count
  // towards the check below.
  const int queries = model->progressQueries;
  if (e.timerRunning) {
    // Two further queries are asked for, because a single one would not show that the timer
    // repeats. This has to come after the checks above, since polling changes the display: in
    // CspInstalledBrowserFollows the gauge is 100 and the browser row P at first, and after the
    // polls they are 25 and I.
    EXPECT_TRUE(WaitFor(
        "two progress queries", [&] { return model->progressQueries >= queries + 2; }, 2s));
    EXPECT_EQ(window->RowState(e.stage), I) << "the running download shows its progress";
    EXPECT_EQ(window->ProgressBar()->GetValue(), 25);
  } else {
    // The absence of a query gives nothing to wait for, so events are pumped for a fixed time and
    // the count must not move.
    PumpFor(350ms);
    EXPECT_EQ(model->progressQueries, queries) << "the progress timer still runs";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ControllerTransitionTest, ::testing::ValuesIn(kCases),
                         CaseName());

using ControllerTest = ControllerFixture;

TEST_F(ControllerTest, StartShowsTheRunAndPollsTheDownload) {
  Create();
  // Taken before the start, so the heading that opens a run's log is part of the comparison.
  const long mark = window->LogEnd();
  StartRun(BrowserOption::Yandex);
  // Equality with a one-element list also shows that pressing the button once requests one
  // download.
  EXPECT_EQ(model->calls, std::vector<std::string>{"DownloadCsp(Ivan Petrov|ivan@example.org)"});
  EXPECT_EQ(window->ColouredLog(mark), "[P]Installation log:\n");
  EXPECT_EQ(window->RowStates(), (Rows{I, P, P, P, P, P}));
  EXPECT_FALSE(window->StartButton()->IsEnabled());
  // The bar gets this value from a progress query, so reaching it shows that the timer was started
  // along with the run.
  EXPECT_TRUE(WaitFor(
      "the progress bar at 25", [&] { return window->ProgressBar()->GetValue() == 25; }, 2s));
}

TEST_F(ControllerTest, DownloadRequestFailingBeforeStartReturnsEndsTheRun) {
  Create([](ScriptedModel& m) {
    // The model reports failure from within DownloadCsp, while the controller is still inside its
    // own start code. The captured reference is to the object that holds the hook, so it stays
    // valid for as long as the hook exists.
    m.onDownloadCsp = [&m] { m.Controller()->OnDownloadFailed("could not create the request"); };
  });
  const long mark = window->LogEnd();
  StartRun(BrowserOption::Yandex);
  // Anything the start code did to the stage after the request returned would overwrite the result
  // of the failure, and this check would catch it.
  EXPECT_EQ(controller->GetCurrentStage(), Stage::Initial);
  EXPECT_EQ(window->ColouredLog(mark),
            "[P]Installation log:\n[R]Error while downloading Quenvar CSP\ncould not create the request\n");
  // No display follows the failure: the first row stays failed.
  EXPECT_EQ(window->RowStates(), (Rows{F, P, P, P, P, P}));
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  PumpFor(300ms);
  // Zero, not merely unchanged: the run ended before any poll, and nothing may start the timer
  // afterwards.
  EXPECT_EQ(model->progressQueries, 0);
}

TEST_F(ControllerTest, VerifierAndLauncherReportingInsideTheirStartRunOnToTheEnd) {
  Create([](ScriptedModel& m) {
    // Both reports arrive before VerifyIntegrity returns, nested inside the controller's handling
    // of the finished download. The controller must therefore have finished its own updates before
    // it calls the model, or they would undo what the reports have set.
    m.onVerifyIntegrity = [&m] {
      m.Controller()->OnIntegrityStatus(IntegrityStatus::Running);
      m.Controller()->OnIntegrityStatus(IntegrityStatus::Passed);
    };
    m.onLaunchBrowser = [&m] { m.Controller()->OnBrowserStatus(true, "opened"); };
  });
  // Without a browser to install, a successful CSP installation leads straight to the launch, so
  // the second hook also runs inside a report.
  StartRun(BrowserOption::Nothing);
  // One report carries the run through the whole integrity check. The stage is read without
  // settling first, because the nested calls have finished by the time this returns.
  DownloadOk()(*this);
  EXPECT_EQ(controller->GetCurrentStage(), Stage::CspInstall);
  EXPECT_EQ(window->RowStates(), (Rows{S, S, I, P, P, P}));
  // Installation has no hook here, so its result is delivered by hand.
  Installed(InstallStatus::Succeeded)(*this);
  Settle();
  EXPECT_EQ(controller->GetCurrentStage(), Stage::PluginTest);
  // The two browser rows keep their starting state, as those steps were skipped, while the last
  // row already shows the launcher's success.
  EXPECT_EQ(window->RowStates(), (Rows{S, S, S, P, P, S}));
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  EXPECT_TRUE(window->CloseAllowed());
  EXPECT_FALSE(window->RowShown(Stage::BrowserDownload));
}

// The first run ends in a failed installation, which brings the stage back to Initial and enables
// the inputs again, so the same window can start another.
TEST_F(ControllerTest, SecondRunStartsOverAndKeepsEarlierDetails) {
  Create();
  StartRun(BrowserOption::Yandex);
  Then({AtCspInstall(), Installed(InstallStatus::Failed, "first failure log")})(*this);
  ASSERT_EQ(controller->GetInstallationDetails(), "first failure log");
  // Without this the wait below would be satisfied by the first run's calls, before the click had
  // any effect.
  model->calls.clear();
  // The button is pressed directly instead of through StartRun, so the expected call also shows
  // that the credentials from the first run are still in the fields.
  Click(window->StartButton());
  ASSERT_TRUE(WaitFor("the run to start", [&] { return !model->calls.empty(); }));
  EXPECT_EQ(model->calls, std::vector<std::string>{"DownloadCsp(Ivan Petrov|ivan@example.org)"});
  EXPECT_EQ(window->RowStates(), (Rows{I, P, P, P, P, P}));
  // The failure had put the button for the details on show. A new run hides it, yet the text
  // behind it is kept.
  EXPECT_FALSE(window->ActionButton()->IsShown());
  EXPECT_EQ(controller->GetInstallationDetails(), "first failure log");
  // A successful download starts with the installed verifier again.
  Then({DownloadOk()})(*this);
  EXPECT_EQ(model->calls.back(), kVerifyInstalled);
}

TEST_F(ControllerTest, ReportsAfterTheWindowClosedAreDropped) {
  Create();
  StartRun(BrowserOption::Yandex);
  // Closing during a download brings up a question. The expectation answers yes, and it fails the
  // test if no such dialog appears; left unanswered, a modal dialog would hold up the test.
  wxTEST_DIALOG(RequestClose(Frame()), wxExpectModal<wxMessageDialog>(wxYES));
  ASSERT_TRUE(WaitFor("the window closed", [&] { return Frame() == nullptr; }));
  // The model is told of the closing along with the stage it interrupted.
  EXPECT_EQ(model->calls.back(), "OnClose(CspDownload)");
  // The cancelled download's failure and other stragglers reach a controller
  // whose window is gone.
  controller->OnDownloadFailed("cancelled");
  // Each of these reports would normally write to the log, alter a row or start a next step. With
  // the window gone they must return without touching it.
  controller->OnDownloadSucceeded();
  controller->OnIntegrityStatus(IntegrityStatus::Passed);
  controller->OnInstallationFinished(InstallStatus::Failed, "late");
  controller->OnBrowserStatus(true, "late");
  // Read after the late reports, so a timer started again by one of them would be noticed as well.
  const int queries = model->progressQueries;
  PumpFor(300ms);
  EXPECT_EQ(model->progressQueries, queries) << "the progress timer outlived the window";
  // A failed download normally returns the stage to Initial, as in CspDownloadFails. That it is
  // still CspDownload shows the reports were dropped whole and not just kept off the screen.
  EXPECT_EQ(controller->GetCurrentStage(), Stage::CspDownload);
}

}  // namespace
