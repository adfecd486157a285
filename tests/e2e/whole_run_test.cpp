// Whole runs of the wizard in the sandbox, from the start button to the
// plug-in test, against the demo distribution: the real window driven with
// the real mouse and keyboard by an ordinary user, the real downloads,
// qvverify, tar, the wizard's root program run by the real pkexec as polkitd
// allows, with the archive's install.sh, dpkg and apt-get. What a case needs
// of the machine beforehand is set up as root in the sandbox's prepare phase.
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
#include "e2e/whole_run_fixture.h"
#include "harness/case_name.h"
#include "harness/demo_manifest.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "install/root_program.h"
#include "system/child_process.h"

using namespace qvtest;

namespace {

// ---------------------------------------------------------------- runs that end well

struct CompleteCase {
  const char* name;
  std::function<void()> prepare;
  BrowserOption browser;
  std::vector<std::string> log;
  Rows rows;
  // The browser package installed at the end ("package version"), if any.
  std::vector<std::string> browserAfter;
  // What the browser recorded of the plug-in test page, if it opened it.
  std::string visit;
};

void PrintTo(const CompleteCase& c, std::ostream* out) { *out << c.name; }

using CompleteRunTest = CaseRunTest<CompleteCase>;

const char kNoInstalledVerifier[] = "Failed to find previously installed qvverify.\n";
const char kPartialCheck[] = "Integrity is partially verified using built-in tools.";
const char kInstalled[] = "[G]Install succeeded\n";
const std::string kOpened = "Found suitable browser and opened url:\n" + kTestPage;
const std::string kYandexVisit = Visit(demo::kYandexExecutable, demo::kYandexVersion);
const std::string kFalkettVisit = Visit(demo::kFalkettExecutable, demo::kFalkettVersion);
// The offered browsers' packages as dpkg names them installed.
const std::vector<std::string> kYandexAfter = {demo::kYandexPackage, demo::kYandexVersion + std::string("-1")};
const std::vector<std::string> kFalkettAfter = {demo::kFalkettPackage, demo::kFalkettVersion + std::string("-1")};

TEST_P(CompleteRunTest, ReachesThePluginTest) {
  const CompleteCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(RunAndExpect(c.browser, c.log, c.rows));
  ExpectCspInstalled();
  if (!c.browserAfter.empty()) {
    EXPECT_EQ(PackageVersion(c.browserAfter[0]), c.browserAfter[1]);
  }
  EXPECT_EQ(Visits(), c.visit);
  // pkexec's own record: the wizard's root program ran first, for this
  // archive; the archive's install.sh ran from root's own copy, never from
  // the tree the user may change.
  EXPECT_EQ(RootCommands().rfind(RootProgram() + " " + root_program::kInstallCsp + " " + ArchivePath() + " ", 0), 0u)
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

const CompleteCase kCompleteRuns[] = {
    {"Yandex", {}, BrowserOption::Yandex,
     {"[P]Installation log:\nDownloaded Quenvar CSP " + kVersion + " distribution: ", kArchiveName,
      "Verifying integrity with command:\n\"qvverify -sha256 ", kNoInstalledVerifier, kPartialCheck, kInstalled,
      "[P]Browser was successfully downloaded\n", kInstalled, kOpened},
     {S, S, S, S, S, S}, kYandexAfter, kYandexVisit},
    {"Falkett", {}, BrowserOption::Falkett,
     {kNoInstalledVerifier, kPartialCheck, kInstalled, "Browser was successfully downloaded\n", kInstalled, kOpened},
     {S, S, S, S, S, S}, kFalkettAfter, kFalkettVisit},
    {"NoBrowserOnAMachineWithout", {}, BrowserOption::Nothing,
     {kPartialCheck, kInstalled,
      "Failed to find suitable browser. Open this link in any browser supporting GOST cryptography:\n" +
          kTestPage},
     {S, S, S, P, P, F}, {}, ""},
    {"NoBrowserChosenWithFalkettThere", [] { BrowserInstalledBefore("", demo::kFalkettPackage); },
     BrowserOption::Nothing, {kInstalled, kOpened}, {S, S, S, P, P, S}, kFalkettAfter, kFalkettVisit},
    {"YandexAlreadyRecentEnough",
     [] { BrowserInstalledBefore("--yandex-version 23.9.0.1", demo::kYandexPackage); },
     BrowserOption::Yandex,
     {kInstalled, "Browser was successfully downloaded\n",
      "Installed version is the same or newer. Installation will be skipped\n", kOpened},
     {S, S, S, S, S, S}, {demo::kYandexPackage, "23.9.0.1-1"}, Visit(demo::kYandexExecutable, "23.9.0.1")},
    {"FalkettOfTheSameVersionInstalled", [] { BrowserInstalledBefore("", demo::kFalkettPackage); },
     BrowserOption::Falkett,
     {kInstalled, "Browser is already installed. Installation will be skipped\n", kOpened},
     {S, S, S, S, S, S}, kFalkettAfter, kFalkettVisit},
    {"NewerFalkettInstalled", [] { BrowserInstalledBefore("--falkett-version 121.0.1.1", demo::kFalkettPackage); },
     BrowserOption::Falkett,
     {kInstalled, "Installed version is the same or newer. Installation will be skipped\n", kOpened},
     {S, S, S, S, S, S}, {demo::kFalkettPackage, "121.0.1.1-1"}, Visit(demo::kFalkettExecutable, "121.0.1.1")},
    {"InstalledVerifierRefuses", [] { InstalledVerifier("exit 1"); }, BrowserOption::Yandex,
     {"Integrity check with installed qvverify failed.\n",
      "This is a normal situation if Quenvar Master is launched on a workstation", kPartialCheck, kInstalled,
      kInstalled, kOpened},
     {S, S, S, S, S, S}, kYandexAfter, kYandexVisit},
};

INSTANTIATE_TEST_SUITE_P(Runs, CompleteRunTest, ::testing::ValuesIn(kCompleteRuns),
                         CaseName());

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

struct FailureCase {
  const char* name;
  std::function<void()> prepare;
  BrowserOption browser;
  std::vector<std::string> log;
  Rows rows;
  // A text the installation details hold, when they are offered.
  std::string details;
  bool cspInstalled;
  // Whether a polkit agent is there for the run, whose user dismisses the
  // password prompt.
  bool dismissingAgent = false;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

using FailedRunTest = CaseRunTest<FailureCase>;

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
  const FailureCase& c = GetParam();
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
}

// The text of a failed download, after its cause.
const char kCheckCredentials[] = "Download failed. Please check your credentials and Internet connection.\n";

const FailureCase kFailedRuns[] = {
    {"ServiceError", [] { Route(kCspLink, R"({"query": {"status": "500"}})"); }, BrowserOption::Yandex,
     {"[R]Error while downloading Quenvar CSP\n", kCheckCredentials}, {F, P, P, P, P, P}, "", false},
    {"BadCertificate",
     [] {
       Route(kCspLink, R"({"query": {"link": "https://)" QV_HOST_SITE R"(:8443)" + std::string(demo::kRoutesDemo) +
                           kArchiveName + R"("}})");
     },
     BrowserOption::Yandex, {"[R]Error while downloading Quenvar CSP\n", "certificate", kCheckCredentials},
     {F, P, P, P, P, P}, "", false},
    // The command names the older archive, not this run's: it is not run.
    {"StaleArchiveCannotVouchForANewOne", StaleArchiveBesideADamagedOne, BrowserOption::Yandex,
     {kNoInstalledVerifier,
      "[R]The verification command names a file outside the download's folder, so it was not run: -sha256 "},
     {S, F, P, P, P, P}, "", false},
    {"DamagedArchive", [] { Distribution("--damage"); }, BrowserOption::Yandex,
     {kNoInstalledVerifier, "[R]Downloaded file is corrupted.\n"}, {S, F, P, P, P, P}, "", false},
    // An archive whose body ends where the connection does, cut short after
    // TLS's close_notify: the transport cannot tell, the check can.
    {"ArchiveCutShortWhereTheConnectionEnds",
     [] {
       Route(demo::kRoutesDemo + kArchiveName, R"({"query": {"nolength": "1", "drop": "1000", "notify": "1"}})");
     },
     BrowserOption::Yandex, {kNoInstalledVerifier, "[R]Downloaded file is corrupted.\n"}, {S, F, P, P, P, P}, "",
     false},
    {"DismissedAuthentication", [] { PolkitAnswers(root_program::kInstallCsp, "AUTH_ADMIN"); }, BrowserOption::Yandex,
     {kPartialCheck, "[R]Error occurred during installation\n", "[P]The administrator password prompt was closed"},
     {S, S, F, P, P, P}, "Error executing command as another user: Request dismissed", false, true},
    {"RefusedByPolkit", [] { PolkitAnswers(root_program::kInstallCsp, "NO"); }, BrowserOption::Yandex,
     {kPartialCheck, "[R]Error occurred during installation\n",
      "[P]Your account is not allowed to install software as administrator."},
     {S, S, F, P, P, P}, "Error executing command as another user: Not authorized", false},
    {"NoAuthenticationAgent", [] { PolkitAnswers(root_program::kInstallCsp, "AUTH_ADMIN"); }, BrowserOption::Yandex,
     {kPartialCheck, "[R]Error occurred during installation\n", "[P]No authentication agent is running"},
     {S, S, F, P, P, P}, "Error creating textual authentication agent", false},
    {"BrowserInstallationRefusedByPolkit", [] { PolkitAnswers(root_program::kInstallCsp, "YES", "NO"); }, BrowserOption::Falkett,
     {kInstalled, "[R]Error occurred during installation\n",
      "[P]Your account is not allowed to install software as administrator.", "Failed to find suitable browser."},
     {S, S, S, S, F, F}, "Error executing command as another user: Not authorized", true},
    {"NoTemporaryDirectory", [] { FullTmp(); }, BrowserOption::Yandex,
     {kPartialCheck, "[R]Failed to create tmp directory, maybe no space left\n"}, {S, S, F, P, P, P}, "", false},
    {"PackageMissingFromTheArchive",
     [] { Distribution("--omit " + std::string(std::end(demo::kCspPackages)[-1])); }, BrowserOption::Yandex,
     {kPartialCheck, "[R]Failed to find source app\n"}, {S, S, F, P, P, P}, "", false},
    {"NewerCspInstalled", [] { CspInstalledBefore("--version 5.0.14000"); }, BrowserOption::Nothing,
     {"Installed version is the same or newer. Installation will be skipped\n", "Failed to find suitable browser."},
     {S, S, S, P, P, F}, "", true},
    {"BrowserPackageMissing", [] { Route(demo::kYandexAddress, R"({"path": "/nowhere"})"); }, BrowserOption::Yandex,
     {kInstalled, "[R]Error while downloading browser\n", kCheckCredentials}, {S, S, S, F, P, P}, "", true},
    {"BrowserPackageBroken",
     [] {
       Route(demo::kFalkettAddress, R"({"path": ")" + std::string(demo::kRoutesFiles) +
                                        R"(", "query": {"disposition": "attachment; filename=)" +
                                        demo::kFalkettPackage + R"(.deb"}})");
     },
     BrowserOption::Falkett,
     {kInstalled, "[R]Error occurred during installation\n", "Failed to find suitable browser."},
     {S, S, S, S, F, F}, "Not a Debian package", true},
};

INSTANTIATE_TEST_SUITE_P(Runs, FailedRunTest, ::testing::ValuesIn(kFailedRuns),
                         CaseName());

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
  ExpectLogInOrder(run->Window().ColouredLog(), {kPartialCheck, "[R]Error occurred during installation\n"});
  EXPECT_EQ(run->Window().RowStates(), (Rows{S, S, F, P, P, P}));
  wxTEST_DIALOG(run->Confirm(), ExpectDetailsWith("has changed since its integrity check"));
  EXPECT_EQ(RootCommands(), "");
  EXPECT_TRUE(PackageVersion(demo::kCspPackages[0]).empty());
}

// ---------------------------------------------------------------- closing mid-run

struct CloseCase {
  const char* name;
  std::function<void()> prepare;
  BrowserOption browser;
  Stage stage;
  // When the user closes, as to the partial integrity check: while it is not
  // asked for, when asked instead of confirming, or after confirming.
  enum { Unasked, Asked, Confirmed } confirmation;
  // What the downloads directory holds once the window has gone.
  std::vector<std::string> downloads;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

using ClosedRunTest = CaseRunTest<CloseCase>;

TEST_P(ClosedRunTest, LeavesNoPartialFileNoUnpackedDirectoryAndNoProcess) {
  const CloseCase& c = GetParam();
  StartRun(c.browser);
  if (c.confirmation != CloseCase::Unasked) {
    ASSERT_TRUE(WaitFor("the integrity confirmation button", [&] { return run->AwaitsConfirmation(); }, 60s));
    if (c.confirmation == CloseCase::Confirmed) run->Confirm();
  }
  ASSERT_NO_FATAL_FAILURE(RunUntil(c.stage));
  Shot("closing");
  run->CloseAnswering(wxID_YES);
  ASSERT_TRUE(run->Closed());
  run.reset();
  ChildProcess::WaitForAbandoned();
  EXPECT_EQ(DownloadedFiles(), c.downloads);
  EXPECT_EQ(ProcessesLeft(), std::vector<std::string>());
  if (c.stage != Stage::BrowserDownload) {
    EXPECT_EQ(RootCommands(), "") << "nothing may be installed after closing before the installation";
  }
}

const CloseCase kClosedRuns[] = {
    {"DuringTheCspDownload",
     [] {
       Route(kCspLink, R"({"query": {"link": ")" + kHttpsSite + demo::kRoutesFiles + R"("}})");
       Route(demo::kRoutesFiles, SlowFile(kArchiveName));
     },
     BrowserOption::Yandex, Stage::CspDownload, CloseCase::Unasked, {}},
    // A check that would never end is stopped: it runs as the user.
    {"DuringTheIntegrityCheck", [] { InstalledVerifier("sleep 600; exit 0"); }, BrowserOption::Yandex,
     Stage::IntegrityCheck, CloseCase::Unasked, {"run/" + kArchiveName}},
    {"InsteadOfConfirmingThePartialCheck", {}, BrowserOption::Yandex, Stage::IntegrityCheck, CloseCase::Asked,
     {"run/" + kArchiveName}},
    {"DuringTheBrowserDownload",
     [] { Route(demo::kYandexAddress, SlowFile(demo::kYandexPackage + std::string(".deb"))); },
     BrowserOption::Yandex, Stage::BrowserDownload, CloseCase::Confirmed, {"run/" + kArchiveName}},
};

INSTANTIATE_TEST_SUITE_P(Runs, ClosedRunTest, ::testing::ValuesIn(kClosedRuns),
                         CaseName());

}  // namespace
