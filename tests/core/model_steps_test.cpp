// The model's steps against the real host: the form that reaches the
// download service and the archive it leads to, the choice of verification
// utility and the browser installation's skip rules.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/regex.h>

#include "build_settings.h"
#include "core/controller_fixture.h"
#include "harness/layout_checks.h"
#include "ui/master_view_wx.h"
#include "harness/sandbox_files.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "harness/case_name.h"
#include "harness/demo_manifest.h"

using namespace qvtest;

namespace {

struct FormCase {
  const char* name;
  const char* email;
};

// ControllerFixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring a second one.
class CspRequestTest : public ControllerFixture, public ::testing::WithParamInterface<FormCase> {};

TEST_P(CspRequestTest, ServiceReadsExactlyTheTypedValues) {
  const FormCase& c = GetParam();
  // Written before the model is created, so the host already looks like Debian whenever the model
  // examines it; the form is expected to ask for "deb".
  WriteFile("/etc/debian_version", "12.8\n");
  // Only the download is real. VerifyIntegrity is merely recorded and reports nothing, so the run
  // stays at the integrity check while the records and the log are read.
  Create([](ScriptedModel& m) { m.realSteps = {"DownloadCsp"}; });
  PasteInto(window->NameEntry(), wxString::FromUTF8(c.name));
  PasteInto(window->EmailEntry(), wxString::FromUTF8(c.email));
  // Taken before the click, so the log compared below holds just what this run wrote.
  const long mark = window->LogEnd();
  Click(window->StartButton());
  ASSERT_TRUE(WaitFor("the integrity check", [&] { return controller->GetCurrentStage() == Stage::IntegrityCheck; }));
  const std::vector<nlohmann::json> records = ServiceRecords();
  // The form's request is followed by the one for the archive, so it is the last but one. With
  // fewer than two records the unsigned index would wrap around, hence the assertion that ends the
  // test.
  ASSERT_GE(records.size(), 2u);
  const nlohmann::json& record = records[records.size() - 2];
  EXPECT_EQ(record.at("method"), "POST") << record;
  EXPECT_EQ(record.at("path"), "/products/csp/downloads/v1/getlink") << record;
  // rfind from position 0 can match only at the start, so this is a prefix test that lets a
  // charset parameter follow the type.
  EXPECT_EQ(record.at("headers").value("Content-Type", "").rfind("application/x-www-form-urlencoded", 0), 0u) << record;
  const FormFields sent = {
      {"channel", "0"}, {"name", c.name}, {"email", c.email}, {"os", "linux"}, {"installer", "deb"}};
  EXPECT_EQ(RecordedForm(record), sent) << record;
  // The archive behind the link lands in a directory of the run's own in
  // the downloads directory (the home here, which has none of its own).
  std::string runDir;
  // The directory's full name is not known beforehand, so it is found by its prefix.
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("HOME")))
    if (entry.path().filename().string().rfind("quenvar-master-", 0) == 0) runDir = entry.path().string();
  ASSERT_FALSE(runDir.empty());
  // The service answers with the demo distribution's version and archive.
  const std::string archive = runDir + "/" + demo::kArchive;
  EXPECT_EQ(window->ColouredLog(mark), "[P]Installation log:\nDownloaded Quenvar CSP " + std::string(demo::kVersion) +
                                           " distribution: " + archive + "\nVerifying integrity with command:\n" +
                                           "\"qvverify -check \"" + demo::kArchive + "\"\"\n");
  EXPECT_TRUE(Exists(archive));
  // The next case searches the home for the same prefix and must not come upon this run's
  // directory.
  RemoveFile(runDir);
}

// Each value would change if it went out unescaped: "&" would start another field, "+" would turn
// into a blank and "%41" into "A". The "%2" at the end is an incomplete escape that has to survive
// as typed.
const FormCase kForms[] = {
    {"Ivan Petrov", "ivan@example.org"}, {"A&channel=1", "a+tag@example.org"}, {"50% = half", "x@y.z&os=windows"},
    {"Иван Петров", "иван@пример.рф"},   {"%41%2", "#frag?q=1"},               {"tab\there", "\"quoted\" <a@b>"},
};

INSTANTIATE_TEST_SUITE_P(Names, CspRequestTest, ::testing::ValuesIn(kForms));

using ModelStepsTest = ControllerFixture;

TEST_F(ModelStepsTest, MissingUtilitiesEndTheCheckWithoutStartingAnything) {
  // Without this directory there is no installed qvverify. The log must then show both attempts
  // failing, first the installed utility and then the embedded one.
  RemoveFile("/opt/qvcsp");
  Create([](ScriptedModel& m) { m.realSteps = {"VerifyIntegrity"}; });
  StartRun(BrowserOption::Yandex);
  const long mark = window->LogEnd();
  // DownloadOk() yields a step, which is then applied to this fixture; the real VerifyIntegrity
  // follows from the reported success.
  DownloadOk()(*this);
  Settle();
  EXPECT_EQ(controller->GetCurrentStage(), Stage::Initial);
  const std::string log = window->ColouredLog(mark);
  EXPECT_NE(log.find("Failed to find previously installed qvverify.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[R]Failed to launch embedded qvverify.\n"), std::string::npos) << log;
  EXPECT_EQ(window->RowState(Stage::IntegrityCheck), F);
}

TEST_F(ModelStepsTest, InstalledUtilityRunsOnTheArchive) {
  const std::string record = ScratchPath("qvverify-args");
  // The script stands in for the utility. The shell's printf repeats its format for each argument,
  // so every argument ends in "|", and the exit status of 0 lets the run go on to the CSP
  // installation.
  WriteFile("/opt/qvcsp/bin/amd64/qvverify", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record + "'\n", true);
  Create([](ScriptedModel& m) { m.realSteps = {"VerifyIntegrity"}; });
  StartRun(BrowserOption::Yandex);
  DownloadOk()(*this);
  ASSERT_TRUE(WaitFor("the CSP installation", [&] { return controller->GetCurrentStage() == Stage::CspInstall; }));
  // Two bars mean two arguments: the blank in "qvcsp 5.0.tgz" did not split the name, which would
  // have given "-check|qvcsp|5.0.tgz|".
  EXPECT_EQ(ReadFile(record), "-check|qvcsp 5.0.tgz|");
  RemoveFile("/opt/qvcsp");
}

struct SkipCase {
  const char* name;
  BrowserOption browser;
  // Becomes the scripted model's answer to IsYandexBrowserOk.
  bool yandexUsable;
  const char* distributionFile;  // nullptr: none
  bool skipped;
};

// A download that takes seconds: while it runs, the line under the
// progress bar says what has arrived of how much, how fast, and how long it
// will take; once it has ended, the line is empty.
TEST_F(ModelStepsTest, ARunningDownloadSaysHowMuchHowFastAndHowLong) {
  WriteFile("/etc/debian_version", "12.8\n");
  // 4 MB in pieces of 64 KiB every 50 ms: about three seconds.
  const std::string routes = std::getenv("QV_SERVICE_ROUTES");
  // The link leads to a file of 4000000 bytes, which the line must show as 4.0 MB: a megabyte is
  // 1000000 bytes here, as units of 1048576 would give 3.8.
  WriteFile(routes, R"({"/products/csp/downloads/v1/getlink": {"query": {"link": "https://)" QV_HOST_SITE
                    R"(/files/slow.tgz?size=4000000&delay=0.05"}}})");
  Create([](ScriptedModel& m) { m.realSteps = {"DownloadCsp"}; });
  EXPECT_EQ(window->TransferLine()->GetLabel(), "");
  StartRun(BrowserOption::Yandex);
  // Anchored at both ends, so the three parts and their separators have to make up the whole line.
  const wxRegEx running(
      wxString::FromUTF8(u8"^[0-9.]+ (KB|MB) of 4\\.0 MB \u00b7 [0-9.]+ (KB|MB)/s \u00b7 about [0-9]+ s left$"));
  wxString line;
  // Pictured (for the README too) once a good part has arrived.
  EXPECT_TRUE(WaitFor("the time left under the progress bar at 40 %", [&] {
    // Kept outside the lambda, so a timeout reports the last text seen. Text and bar are read in
    // the same poll, as the transfer moves on between polls.
    line = window->TransferLine()->GetLabel();
    return running.Matches(line) && window->ProgressBar()->GetValue() >= 40;
  })) << line.utf8_string();
  // The layout check and the picture have to come while the transfer runs, since the line is empty
  // once it has ended.
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), "window-download-progress");
  ASSERT_TRUE(WaitFor("the integrity check", [&] { return controller->GetCurrentStage() == Stage::IntegrityCheck; }));
  EXPECT_EQ(window->TransferLine()->GetLabel(), "");
  // Left in place, this route would lead later downloads to the slow file as well.
  RemoveFile(routes);
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("HOME")))
    if (entry.path().filename().string().rfind("quenvar-master-", 0) == 0) RemoveFile(entry.path().string());
}

class BrowserSkipTest : public ControllerFixture, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(BrowserSkipTest, InstallsOnlyWhatIsNeeded) {
  const SkipCase& c = GetParam();
  // Files from an earlier case would decide this one: FalkettElsewhere expects an installation and
  // would meet the release file left by FalkettOnRosa.
  for (const char* file : {"/etc/astra_version", "/etc/redos-release", "/etc/rosa-release"}) RemoveFile(file);
  if (c.distributionFile != nullptr) WriteFile(c.distributionFile, "release\n");
  Create([&](ScriptedModel& m) {
    m.realSteps = {"InstallBrowser"};
    m.yandexOk = c.yandexUsable;
  });
  StartRun(c.browser);
  AtBrowserDownload()(*this);
  // Set once the browser download is under way, so the log holds only its outcome and that of the
  // installation.
  const long mark = window->LogEnd();
  DownloadOk()(*this);
  // Without a skip the installation script runs; there is none here, so it fails.
  ASSERT_TRUE(WaitFor("the plug-in test", [&] { return controller->GetCurrentStage() == Stage::PluginTest; }));
  // The run reaches the plug-in test after a skip and after a failure alike, so only the log and
  // the row's state tell the two apart.
  EXPECT_EQ(window->ColouredLog(mark),
            c.skipped ? "[P]Browser was successfully downloaded\n"
                        "Installed version is the same or newer. Installation will be skipped\n"
                      : "[P]Browser was successfully downloaded\n[R]Error occurred during installation\n");
  EXPECT_EQ(window->RowState(Stage::BrowserInstall), c.skipped ? S : F);
}

// Yandex is skipped when a usable one is present, whatever the distribution. Falkett is skipped on
// the three distributions with a release file here; the last case shows that a usable Yandex does
// not spare its installation.
const SkipCase kSkips[] = {
    {"YandexAlreadyUsable", BrowserOption::Yandex, true, nullptr, true},
    {"YandexTooOld", BrowserOption::Yandex, false, nullptr, false},
    {"YandexOnRedOsStillInstalls", BrowserOption::Yandex, false, "/etc/redos-release", false},
    {"FalkettOnAstra", BrowserOption::Falkett, false, "/etc/astra_version", true},
    {"FalkettOnRedOs", BrowserOption::Falkett, false, "/etc/redos-release", true},
    {"FalkettOnRosa", BrowserOption::Falkett, false, "/etc/rosa-release", true},
    {"FalkettElsewhere", BrowserOption::Falkett, true, nullptr, false},
};

// CaseName() labels the cases by their name field instead of by index.
INSTANTIATE_TEST_SUITE_P(Hosts, BrowserSkipTest, ::testing::ValuesIn(kSkips),
                         CaseName());

}  // namespace
