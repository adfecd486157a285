// The plug-in test page opened in the first existing browser of the chosen
// kind, with fake browsers that record how they were started.
#include <unistd.h>

#include <array>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "core/controller_fixture.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

// QV_HOST_SITE must expand to a string literal, because the preprocessor joins it to its
// neighbours.
const char kTestPage[] = "https://" QV_HOST_SITE "/master/hello";
// Each test removes these paths first, so a browser left by an earlier case cannot be chosen. A
// browser path used in kCases has to appear here too, or its file and record would survive into
// the next case.
const char* const kAllCandidates[] = {"/usr/bin/yandex-browser", "/usr/bin/yandex-browser-stable",
                                      "/usr/bin/falkett",        "/usr/bin/falkett-stable",
                                      "/usr/bin/chromium",       "/usr/bin/chromium-browser"};

// One row: which files mark the distribution, which fake browsers exist, what the user chose and
// which path must be started.
struct LaunchCase {
  const char* name;
  std::vector<const char*> distributionFiles;
  std::vector<const char*> browsers;
  BrowserOption choice;
  const char* started;  // nullptr: none
  // True delays the installation until after StartRun. The default lets the other rows leave it
  // out.
  bool installedAfterStart = false;
};

// Rows set only the files they need; the rest are absent. With both the Astra and RED OS files
// present and only chromium-browser installed, nothing may start: the Astra entry takes precedence
// and does not accept that name, though RED OS alone does.
const LaunchCase kCases[] = {
    {"FalkettOnAstraUsesChromium", {"/etc/astra_version"}, {"/usr/bin/chromium"}, BrowserOption::Falkett,
     "/usr/bin/chromium"},
    {"AstraWinsOverRedOs", {"/etc/astra_version", "/etc/redos-release"}, {"/usr/bin/chromium-browser"},
     BrowserOption::Falkett, nullptr},
    {"RedOsUsesChromiumBrowser", {"/etc/redos-release"}, {"/usr/bin/chromium-browser"}, BrowserOption::Falkett,
     "/usr/bin/chromium-browser"},
    {"RosaUsesChromiumBrowser", {"/etc/rosa-release"}, {"/usr/bin/chromium-browser"}, BrowserOption::Falkett,
     "/usr/bin/chromium-browser"},
    {"PlainDebianHasNoChromiumEntry", {}, {"/usr/bin/chromium"}, BrowserOption::Falkett, nullptr},
    {"FalkettBeforeItsStableName", {}, {"/usr/bin/falkett", "/usr/bin/falkett-stable"}, BrowserOption::Falkett,
     "/usr/bin/falkett"},
    {"NothingChosenPrefersYandex", {}, {"/usr/bin/yandex-browser", "/usr/bin/falkett"}, BrowserOption::Nothing,
     "/usr/bin/yandex-browser"},
    {"NothingChosenFallsToFalkett", {}, {"/usr/bin/falkett-stable"}, BrowserOption::Nothing,
     "/usr/bin/falkett-stable"},
    {"YandexStableName", {}, {"/usr/bin/yandex-browser-stable"}, BrowserOption::Yandex,
     "/usr/bin/yandex-browser-stable"},
    {"YandexChosenNeverOpensFalkett", {}, {"/usr/bin/falkett"}, BrowserOption::Yandex, nullptr},
    {"BrowserInstalledDuringTheRunIsFound", {}, {"/usr/bin/yandex-browser"}, BrowserOption::Yandex,
     "/usr/bin/yandex-browser", true},
};

// Where a fake browser records its argument vector.
std::string Record(std::string browser) {
  // The path is flattened into one file name: /usr/bin/falkett gives started_usr_bin_falkett, so
  // each candidate has its own record and no subdirectories are needed.
  for (char& c : browser) {
    if (c == '/') c = '_';
  }
  return ScratchPath("started" + browser);
}

void InstallFakeBrowser(const std::string& path) {
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + Record(path) + ".tmp'\nmv '" + Record(path) +
                      ".tmp' '" + Record(path) + "'\n",
            true);
}

class BrowserLauncherTest : public ControllerFixture, public ::testing::WithParamInterface<LaunchCase> {};

// Replaces files under /etc and /usr/bin, so it needs a disposable system. The launch is judged
// twice: by the wizard's log and row state, and by what the fake browser recorded.
TEST_P(BrowserLauncherTest, OpensTestPageInFirstExistingCandidate) {
  const LaunchCase& c = GetParam();
  for (const char* file : {"/etc/astra_version", "/etc/redos-release", "/etc/rosa-release"}) RemoveFile(file);
  for (const char* path : kAllCandidates) {
    RemoveFile(path);
    RemoveFile(Record(path));
  }
  for (const char* file : c.distributionFiles) WriteFile(file, "release\n");
  if (!c.installedAfterStart) {
    for (const char* browser : c.browsers) InstallFakeBrowser(browser);
  }
  Create();
  StartRun(c.choice);
  // Installing here, once the run has begun, fails the case if the list of existing browsers was
  // gathered at start-up and not at launch.
  if (c.installedAfterStart) {
    for (const char* browser : c.browsers) InstallFakeBrowser(browser);
  }
  AtPluginTest()(*this);
  // Taken after the earlier stages have logged, so the comparisons below cover only what the
  // launch adds.
  const long mark = window->LogEnd();

  // The qualified name calls MasterModel's own version, even if the model's type overrides it.
  model->MasterModel::LaunchBrowser();
  Settle();

  if (c.started == nullptr) {
    EXPECT_EQ(window->ColouredLog(mark),
              std::string("[P]Failed to find suitable browser. Open this link in any browser supporting GOST "
                          "cryptography:\n") +
                  kTestPage + "\n");
    EXPECT_EQ(window->RowState(Stage::PluginTest), F);
    // A browser starts asynchronously, so one opened by mistake gets 200 ms to leave its record
    // before the absence check.
    PumpFor(200ms);
    for (const char* path : kAllCandidates) EXPECT_FALSE(Exists(Record(path))) << path;
    // The steps below build strings from c.started, which must not be null there.
    return;
  }
  EXPECT_EQ(window->ColouredLog(mark),
            std::string("[P]Found suitable browser and opened url:\n") + kTestPage + "\n");
  EXPECT_EQ(window->RowState(Stage::PluginTest), S);
  // The row already shows success at this point, but the separate process may not have written its
  // record yet.
  ASSERT_TRUE(WaitFor(
      "the browser's record of the page", [&] { return Exists(Record(c.started)); }, 5s));
  // An exact match also proves that the page address is the sole argument: an extra option would
  // add a line.
  EXPECT_EQ(ReadFile(Record(c.started)), std::string(c.started) + "\n" + kTestPage + "\n");
}

INSTANTIATE_TEST_SUITE_P(Hosts, BrowserLauncherTest, ::testing::ValuesIn(kCases),
                         CaseName());

// A browser lives on after the wizard: it reads nothing of the wizard's
// input and holds none of its pipes.
class BrowserStartTest : public ControllerFixture {};

TEST_F(BrowserStartTest, TheBrowserGetsNoneOfTheWizardsDescriptors) {
  const char kBrowser[] = "/usr/bin/yandex-browser";
  for (const char* path : kAllCandidates) RemoveFile(path);
  RemoveFile(Record(kBrowser));
  // $$ is the shell's own process number, so ls lists the descriptors the browser script received
  // and not those of ls itself.
  WriteFile(kBrowser, "#!/bin/sh\nls -l /proc/$$/fd/ > '" + Record(kBrowser) + ".tmp'\nmv '" + Record(kBrowser) +
                          ".tmp' '" + Record(kBrowser) + "'\n",
            true);
  Create();
  StartRun(BrowserOption::Yandex);
  AtPluginTest()(*this);
  // The wizard's input is a pipe, as when it is started from a terminal's
  // pipeline; the pipe's other end stands for the toolkit's own pipes.
  std::array<int, 2> input{};
  ASSERT_EQ(pipe(input.data()), 0);
  // Standard input is swapped for the pipe only around the launch. The saved copy must be put
  // back, or later tests in this process would read from the pipe.
  const int savedInput = dup(STDIN_FILENO);
  dup2(input[0], STDIN_FILENO);
  model->MasterModel::LaunchBrowser();
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  ASSERT_TRUE(WaitFor("the browser's record of its descriptors", [&] { return Exists(Record(kBrowser)); }, 5s));
  char pipeName[64] = {};
  // readlink adds no terminator; the zeroed buffer and the spare byte provide it. The result has
  // the form pipe:[number].
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(input[0])).c_str(), pipeName, sizeof pipeName - 1), 0);
  const std::string record = ReadFile(Record(kBrowser));
  EXPECT_NE(record.find(" 0 -> /dev/null"), std::string::npos) << record;
  // Both ends of a pipe carry the same name, so one search covers the read and the write end.
  EXPECT_EQ(record.find(pipeName), std::string::npos) << record;
  close(input[0]);
  close(input[1]);
}

}  // namespace
