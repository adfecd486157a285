// Whole runs of the wizard in the sandbox, from the start button to the
// plug-in test, against the demo distribution: the real window driven with
// the real mouse and keyboard by an ordinary user, the real downloads,
// qvverify, tar, the wizard's root program run by the real pkexec as polkitd
// allows, with the archive's install.sh, dpkg and apt-get. What a case needs
// of the machine beforehand is set up as root in the sandbox's prepare phase.
// The cases are the table whole_runs.json, which the installed wizard's
// driver reads too; the few here that act within a run are their own tests.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include "build_settings.h"
#include "e2e/dismissing_agent.h"
#include "e2e/test_machine.h"
#include "e2e/whole_run_cases.h"
#include "e2e/whole_run_fixture.h"
#include "harness/case_name.h"
#include "harness/demo_manifest.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "install/root_program.h"
#include "system/process/child_process.h"

using namespace qvtest;

namespace {

// ---------------------------------------------------------------- runs that end well

using CompleteRunTest = CaseRunTest<RunCase>;

const char kPartialCheck[] = "Integrity is partially verified using built-in tools.";
const char kInstalled[] = "[G]Install succeeded\n";
const std::string kOpened = "Found suitable browser and opened url:\n" + kTestPage;

// The browser package's version after the run, where the case names one.
void ExpectBrowserAfter(const RunCase& c) {
  if (!c.browserPackage.empty()) {
    EXPECT_EQ(PackageVersion(c.browserPackage), c.browserVersion) << c.browserPackage;
  }
}

TEST_P(CompleteRunTest, ReachesThePluginTest) {
  const RunCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(RunAndExpect(c.browser, c.log, c.rows));
  ExpectCspInstalled();
  ExpectBrowserAfter(c);
  EXPECT_EQ(Visits(), c.visit);
  // pkexec's own record: the wizard's root program ran first, for this
  // archive; the archive's install.sh ran from root's own copy, never from
  // the tree the user may change.
  EXPECT_EQ(RootCommands().rfind(RootProgram() + " " + ArchivePath() + " ", 0), 0u)
      << RootCommands();
  const std::string record = CspRecord();
  const std::string ranFrom = FirstLine(record.substr(record.rfind('\n', record.size() - 2) + 1));
  EXPECT_EQ(ranFrom.rfind("/var/tmp/qvmaster-root.", 0), 0u) << record;
  EXPECT_EQ(ranFrom.substr(ranFrom.rfind('/') + 1), demo::kUnpacked) << record;
  EXPECT_TRUE(run->Window().StartButton()->IsEnabled());
  // The archive stays where the user's downloads go; the unpacked copy goes
  // with the window.
  run->Close();
  EXPECT_TRUE(run->Closed());
  EXPECT_FALSE(Exists(UnpackedDir()));
  EXPECT_TRUE(Exists(ArchivePath()));
}

INSTANTIATE_TEST_SUITE_P(Runs, CompleteRunTest, ::testing::ValuesIn(WholeRunCases("complete")), CaseName());

// A run on a machine with this Quenvar CSP already installed: its own
// qvverify passes the archive, and its install.sh declines.
class CspInstalledBeforeTest : public WholeRunTest {
 protected:
  std::function<void()> Preparation() const override {
    return [] { CspInstalledBefore(""); };
  }
};

TEST_F(CspInstalledBeforeTest, IsVerifiedByItsOwnUtilityAndSkipped) {
  const std::string log = RunAndExpect(BrowserOption::Yandex,
                                       {"Verifying integrity with command:\n",
                                        "Browser is already installed. Installation will be skipped\n",
                                        "Browser was successfully downloaded\n", kInstalled, kOpened},
                                       {S, S, S, S, S, S});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(log.find("qvverify failed"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPartialCheck), std::string::npos) << log;
  EXPECT_EQ(ReadFile(ScratchPath("qvverify.log")), "/opt/qvcsp/bin/amd64/qvverify " + kArchiveName + " ok\n");
}

// ---------------------------------------------------------------- runs that fail

using FailedRunTest = CaseRunTest<RunCase>;

class ExpectDetailsWith : public wxExpectModalBase<wxDialog> {
 public:
  explicit ExpectDetailsWith(const std::string& text) : text_(text) {}

 protected:
  int OnInvoked(wxDialog* dialog) const override {
    std::string shown;
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* text = dynamic_cast<wxTextCtrl*>(child)) shown += text->GetValue().utf8_string();
    }
    EXPECT_NE(shown.find(text_), std::string::npos) << shown;
    return wxID_OK;
  }

 private:
  std::string text_;
};

TEST_P(FailedRunTest, SaysWhatFailedAndEnds) {
  const RunCase& c = GetParam();
  std::unique_ptr<DismissingAgent> agent;
  if (c.dismissingAgent) agent = std::make_unique<DismissingAgent>();
  ASSERT_NO_FATAL_FAILURE(RunAndExpect(c.browser, c.log, c.rows));
  EXPECT_TRUE(run->Window().StartButton()->IsEnabled());
  const wxButton* details = run->Window().ActionButton();
  EXPECT_EQ(details->IsShown(), !c.details.empty());
  if (!c.details.empty()) {
    wxTEST_DIALOG(run->Confirm(), ExpectDetailsWith(c.details));
  }
  EXPECT_EQ(!PackageVersion(demo::kCspPackages[0]).empty(), c.cspInstalled);
  ExpectBrowserAfter(c);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailedRunTest, ::testing::ValuesIn(WholeRunCases("failed")), CaseName());

// Another of the user's programs adds to the archive while the user reads
// the confirmation: what would be unpacked is no longer what was checked.
TEST_F(WholeRunTest, AnArchiveChangedAfterItsCheckIsNeverInstalled) {
  StartRun(BrowserOption::Yandex);
  ASSERT_TRUE(WaitFor("the integrity confirmation button", [&] { return run->AwaitsConfirmation(); }, 60s));
  {
    std::ofstream archive(ArchivePath(), std::ios::binary | std::ios::app);
    archive << "appended after the check";
  }
  run->Confirm();
  ASSERT_TRUE(run->WaitUntilSettled());
  // The window says it as it says root's own finding.
  ExpectLogInOrder(run->Window().ColouredLog(),
                   {kPartialCheck, "[R]Error occurred during installation\n",
                    "The archive changed after its integrity check, so nothing was installed from it"});
  EXPECT_EQ(run->Window().RowStates(), (Rows{S, S, F, P, P, P}));
  wxTEST_DIALOG(run->Confirm(), ExpectDetailsWith(root_program::kArchiveChanged.line));
  EXPECT_EQ(RootCommands(), "");
  EXPECT_TRUE(PackageVersion(demo::kCspPackages[0]).empty());
}

// ---------------------------------------------------------------- closing mid-run

using ClosedRunTest = CaseRunTest<RunCase>;

TEST_P(ClosedRunTest, LeavesNoPartialFileNoUnpackedDirectoryAndNoProcess) {
  const RunCase& c = GetParam();
  StartRun(c.browser);
  if (c.confirmation != RunCase::Confirmation::Unasked) {
    ASSERT_TRUE(WaitFor("the integrity confirmation button", [&] { return run->AwaitsConfirmation(); }, 60s));
    if (c.confirmation == RunCase::Confirmation::Confirmed) run->Confirm();
  }
  ASSERT_NO_FATAL_FAILURE(RunUntil(c.closeAt));
  Shot("closing");
  run->CloseAnswering(wxID_YES);
  ASSERT_TRUE(run->Closed());
  run.reset();
  ChildProcess::WaitForAbandoned();
  EXPECT_EQ(DownloadedFiles(), c.downloads);
  EXPECT_EQ(ProcessesLeft(), std::vector<std::string>());
  if (c.closeAt != Stage::BrowserDownload) {
    EXPECT_EQ(RootCommands(), "") << "nothing may be installed after closing before the installation";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedRunTest, ::testing::ValuesIn(WholeRunCases("closed")), CaseName());

}  // namespace
