// The installers with real child processes: the machine's tar and bash,
// the root program and the demo's qvverify beside the wizard, and fakes of
// pkexec (where the system keeps it: the sandbox's /usr is an overlay), the
// installation scripts and the browsers.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "core/controller_fixture.h"
#include "core/privilege_hint.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "install/installer_linux.h"
#include "install/root_program.h"
#include "system/process/bounded_run.h"
#include "system/process/child_process.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// The installer's own list of the packages, as its command line shows it.
const std::string kPackages = wxJoin(Installer::CspPackages(), ' ', '\0').utf8_string();

// The user the wizard runs as, as pkexec tells the root program.
constexpr uid_t kUser = 4242;

const std::string kSucceeded = "InstallationFinished(Succeeded)";
const std::string kFailed = "InstallationFinished(Failed)";

std::string Scratch(const std::string& name) { return ScratchPath("installer/" + name); }

bool RunSync(const ChildCommand& command) { return RunBounded(command, 60s, 4096).Succeeded(); }

// Where the build puts the wizard, with the root program and the demo's
// qvverify beside it.
std::string AppDir() { return std::string(std::getenv("QV_BINARY_DIR")) + "/src/app/"; }

class InstallerTest : public ControllerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InSandbox());
    RemoveFile(ScratchPath("installer"));
    // Root reads the user's files with the user's rights: the user is one
    // of the system's (the sandbox's /etc is an overlay).
    ASSERT_TRUE(RunSync(ChildCommand{"/bin/sh", "-c", "getent passwd 4242 >/dev/null || useradd --uid 4242 anna"}));
    // The system's pkexec runs the command as root for the user, once a
    // hook (what another of the user's programs does meanwhile) has run.
    WriteFile("/usr/bin/pkexec",
              "#!/bin/bash\n{ pwd; printf '%s\\n' \"$@\"; } > '" + Scratch("pkexec-record") + "'\n"
              "case \"$(cat '" + Scratch("pkexec-mode") + "' 2>/dev/null)\" in\n"
              "  dismiss) echo 'Error executing command as another user: Request dismissed' >&2; exit 126;;\n"
              "  wait) while [ ! -e '" + Scratch("pkexec-release") + "' ]; do sleep 0.05; done;;\n"
              "esac\n[ ! -x '" + Scratch("pkexec-hook") + "' ] || '" + Scratch("pkexec-hook") + "' \"$@\"\n"
              "exec env PKEXEC_UID=" + std::to_string(kUser) + " \"$@\"\n",
              true);
    // What the user's PATH finds first is never run.
    WriteFile(Scratch("bin/pkexec"), "#!/bin/bash\ntouch '" + Scratch("decoy-ran") + "'\nexec /usr/bin/pkexec \"$@\"\n",
              true);
    oldPath_ = std::getenv("PATH");
    setenv("PATH", (Scratch("bin") + ":" + oldPath_).c_str(), 1);
    // The installer reads the stage and the browser choice through the
    // model from the controller, which comes with its window.
    Create([](ScriptedModel& m) { m.forwardReports = false; });
    installer_ = std::make_unique<Installer>(model, wxString::FromUTF8(AppDir()));
  }
  void TearDown() override {
    EXPECT_FALSE(Exists(Scratch("decoy-ran"))) << "a pkexec on the user's PATH ran";
    installer_.reset();
    ChildProcess::WaitForAbandoned();
    setenv("PATH", oldPath_.c_str(), 1);
    ControllerFixture::TearDown();
  }

  // Packs a distribution whose top directory holds install.sh with `body`,
  // and the other files that lie in "src"; the user owns it. install.sh
  // records where it ran and with what.
  std::string MakeArchive(const std::string& archiveName, const std::string& topDir, const std::string& body) {
    WriteFile(Scratch("src/" + topDir + "/install.sh"),
              "#!/bin/bash\n{ pwd; printf '%s\\n' \"$@\"; } > '" + Scratch("script-ran") + "'\n" + body + "\n", true);
    WriteFile(Scratch("src/" + topDir + "/qvcsp-base.deb"), "package");
    WriteFile(Scratch("dl/.keep"), "");
    ChildCommand tar{"/bin/tar", "czf", wxString::FromUTF8(Scratch("dl/" + archiveName)), "-C",
                     wxString::FromUTF8(Scratch("src"))};
    for (const fs::directory_entry& member : fs::directory_iterator(Scratch("src")))
      tar.Add(wxString::FromUTF8(member.path().filename().string()));
    EXPECT_TRUE(RunSync(tar));
    RemoveFile(Scratch("src"));
    EXPECT_EQ(chown(Scratch("dl/" + archiveName).c_str(), kUser, kUser), 0);
    return Scratch("dl/" + archiveName);
  }

  // How the archive passed its check here: the demo's qvverify beside the
  // wizard, with the archive's digest.
  static ArchiveCheck CheckOf(const std::string& archive) {
    const std::string name = archive.substr(archive.rfind('/') + 1);
    return {true, wxString::FromUTF8("qvverify -sha256 " + Sha256(ReadFile(archive)) + " \"" + name + "\"")};
  }

  // Runs one installation step and returns its report.
  std::string Finish(const std::function<void()>& start) {
    const size_t before = model->reports.size();
    start();
    EXPECT_TRUE(WaitFor(
        "the installer's report", [&] { return model->reports.size() > before; }, 30s));
    return model->reports.size() > before ? model->reports.back() : "no report";
  }

  std::string InstallCsp(const std::string& archive) {
    model->archiveCheck = CheckOf(archive);
    return Finish([&] { installer_->InstallCsp(wxString::FromUTF8(archive)); });
  }

  std::string Details() const { return model->installationDetails.back().utf8_string(); }

  std::unique_ptr<Installer> installer_;
  std::string oldPath_;
};

struct ScriptCase {
  const char* name;
  const char* body;
  const char* pkexecMode;
  std::string report;
  bool scriptRan;
};

class CspInstallTest : public InstallerTest, public ::testing::WithParamInterface<ScriptCase> {};

// Words a line each.
std::string Lines(std::string words) {
  for (char& ch : words) {
    if (ch == ' ') ch = '\n';
  }
  return words + "\n";
}

// The system's pkexec runs the root program for this archive, checked as it
// was checked here; install.sh runs from root's own copy, never from the
// tree unpacked here.
TEST_P(CspInstallTest, ReportsTheScriptsOutcome) {
  const ScriptCase& c = GetParam();
  WriteFile(Scratch("pkexec-mode"), c.pkexecMode);
  const std::string archive = MakeArchive("qvcsp-5.0.tgz", "qvcsp-5.0", c.body);
  const std::string digest = Sha256(ReadFile(archive));
  EXPECT_EQ(InstallCsp(archive), c.report);
  EXPECT_EQ(ReadFile(Scratch("pkexec-record")), Scratch("dl/qvcsp-5.0") + "\n" + AppDir() + root_program::kCspFileName +
                                                    "\n" + archive + "\nshipped\n-sha256\n" + digest +
                                                    "\nqvcsp-5.0.tgz\n");
  ASSERT_EQ(Exists(Scratch("script-ran")), c.scriptRan);
  if (!c.scriptRan) return;
  const std::string ran = ReadFile(Scratch("script-ran"));
  EXPECT_EQ(ran.rfind("/var/tmp/qvmaster-root.", 0), 0u) << ran;
  EXPECT_EQ(ran.substr(ran.find('\n') + 1), Lines("--yes kc1 " + kPackages)) << ran;
}

const ScriptCase kScripts[] = {
    {"Installed", "exit 0", "run", kSucceeded, true},
    {"NoTemporaryDirectory", "exit 111", "run", "InstallationFinished(TmpDirFailed)", true},
    {"NoSource", "exit 112", "run", "InstallationFinished(SourceNotFound)", true},
    {"SameOrNewer", "exit 113", "run", "InstallationFinished(SameOrNewerInstalled)", true},
    {"ScriptFails", "echo 'dpkg: error' >&2; exit 1", "run", kFailed, true},
    {"ExitThreeOnLinux", "exit 3", "run", kFailed, true},
    {"AuthenticationDismissed", "exit 0", "dismiss", kFailed, false},
    {"ScriptKilled", "kill -KILL $$", "run", kFailed, true},
    // A question nobody can answer (a configuration-file prompt) reads the
    // end of its input instead of waiting for ever.
    {"ScriptReadsItsInput", "read -r answer; echo \"answer: [$answer]\"; [ -z \"$answer\" ]", "run", kSucceeded, true},
};

INSTANTIATE_TEST_SUITE_P(Scripts, CspInstallTest, ::testing::ValuesIn(kScripts),
                         CaseName());

TEST_F(InstallerTest, LogHoldsBothCommandsAndTheirOutputInOrder) {
  const std::string archive = MakeArchive("qvcsp-5.0.tgz", "qvcsp-5.0",
                                          "echo 'Selecting qvcsp-base'; echo 'warning: old key' >&2; "
                                          "printf 'Setting up qvcsp-base'; printf 'last error' >&2; exit 0");
  EXPECT_EQ(InstallCsp(archive), kSucceeded);
  // Root shows what it runs, and passes on install.sh's output as it came.
  EXPECT_EQ(Details(), "Current command:\ntar xf " + archive + "\nOutput:\n" + "Current command:\n/usr/bin/pkexec " +
                           AppDir() + root_program::kCspFileName + " " + archive + " shipped -sha256 " +
                           Sha256(ReadFile(archive)) + " qvcsp-5.0.tgz\nOutput:\n" +
                           "Running: /usr/bin/tar --force-local --no-same-owner --no-same-permissions -xf "
                           "./qvcsp-5.0.tgz\nRunning: ./install.sh --yes kc1 " + kPackages + "\n" +
                           "Selecting qvcsp-base\nwarning: old key\nSetting up qvcsp-baselast error\n");
}

TEST_F(InstallerTest, ScriptWritingTenMebibytesEndsWithAllOfItLogged) {
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp",
                                          "head -c 10485760 /dev/zero | tr '\\0' 'y'; echo; "
                                          "head -c 1048576 /dev/zero | tr '\\0' 'e' >&2; exit 0");
  EXPECT_EQ(InstallCsp(archive), kSucceeded);
  const std::string details = Details();
  const std::string output = details.substr(details.rfind("Output:\n") + 8);
  const std::string ran = "Running: /usr/bin/tar --force-local --no-same-owner --no-same-permissions -xf "
                          "./qvcsp.tgz\nRunning: ./install.sh --yes kc1 " + kPackages + "\n";
  EXPECT_TRUE(output == ran + std::string(10485760, 'y') + "\n" + std::string(1048576, 'e') + "\n")
      << output.substr(0, 400);
}

TEST_F(InstallerTest, TwoExtensionsLeaveTheFirstOnTheUnpackedDirectory) {
  const std::string archive = MakeArchive("qvcsp-5.0.tar.gz", "qvcsp-5.0.tar", "exit 0");
  EXPECT_EQ(InstallCsp(archive), kSucceeded);
  EXPECT_TRUE(Exists(Scratch("script-ran")));
}

TEST_F(InstallerTest, DamagedArchiveNeverReachesTheRootPrompt) {
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  const std::string whole = ReadFile(archive);
  WriteFile(archive, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(InstallCsp(archive), kFailed);
  EXPECT_FALSE(Exists(Scratch("pkexec-record")));
  const std::string details = Details();
  EXPECT_EQ(details.find("Current command:\ntar xf " + archive + "\nOutput:\n"), 0u) << details;
  EXPECT_NE(details.find("tar:"), std::string::npos) << details;
  EXPECT_EQ(details.find("pkexec"), std::string::npos) << details;
}

TEST_F(InstallerTest, MissingArchiveFailsWithTheLog) {
  EXPECT_EQ(InstallCsp(Scratch("dl/none.tgz")), kFailed);
  EXPECT_FALSE(Exists(Scratch("pkexec-record")));
  EXPECT_NE(Details().find("Current command:\ntar xf "), std::string::npos);
}

TEST_F(InstallerTest, MissingPkexecFailsWithTheLogSoFar) {
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  RemoveFile("/usr/bin/pkexec");
  setenv("PATH", "/usr/bin:/bin", 1);
  EXPECT_EQ(InstallCsp(archive), kFailed);
  EXPECT_FALSE(Exists(Scratch("script-ran")));
  EXPECT_NE(Details().find("Current command:\n/usr/bin/pkexec " + AppDir() + root_program::kCspFileName), std::string::npos)
      << Details();
}

// What another of the user's programs does while the administrator reads
// the prompt: root runs the checked archive's own files or nothing.
struct PromptCase {
  const char* name;
  // Run with the archive's path as the user's program.
  const char* hook;
  std::string report;
  bool scriptRan;
  // Why the window says nothing was installed, if it does.
  std::string hint;
};

class WhileThePromptIsOpenTest : public InstallerTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(WhileThePromptIsOpenTest, RootRunsOnlyTheCheckedArchivesFiles) {
  const PromptCase& c = GetParam();
  WriteFile(Scratch("pkexec-hook"), std::string("#!/bin/bash\narchive=$2 planted='") + Scratch("planted") + "'\n" +
                                        c.hook + "\n", true);
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  EXPECT_EQ(InstallCsp(archive), c.report);
  EXPECT_FALSE(Exists(Scratch("planted"))) << "the replacement ran";
  EXPECT_EQ(Exists(Scratch("script-ran")), c.scriptRan);
  EXPECT_EQ(ReadFile(Scratch("script-ran")).rfind("/var/tmp/qvmaster-root.", 0), c.scriptRan ? 0u : std::string::npos);
  for (const fs::directory_entry& entry : fs::directory_iterator("/var/tmp"))
    EXPECT_NE(entry.path().filename().string().rfind("qvmaster-root.", 0), 0u) << "root's copy is left";
  EXPECT_EQ(PrivilegeHint(wxString::FromUTF8(Details())).utf8_string().rfind(c.hint, 0), 0u)
      << Details();
}

const std::string kChanged = "The archive changed after its integrity check, so nothing was installed from it";

const PromptCase kWhilePrompting[] = {
    // The tree unpacked here is the user's to change; root's is not.
    {"InstallShReplaced", "printf '#!/bin/bash\\ntouch %s\\n' \"$planted\" > \"${archive%.tgz}/install.sh\"", kSucceeded,
     true, ""},
    {"ArchiveAddedTo", "printf more >> \"$archive\"", kFailed, false, kChanged},
    {"ArchiveReplacedByALinkToRootsCopy", "cp \"$archive\" /root-copy.tgz; ln -sf /root-copy.tgz \"$archive\"", kFailed,
     false, kChanged},
    {"ArchiveGone", "rm \"$archive\"", kFailed, false, kChanged},
};

INSTANTIATE_TEST_SUITE_P(Changes, WhileThePromptIsOpenTest, ::testing::ValuesIn(kWhilePrompting), CaseName());

TEST_F(InstallerTest, CleanupRemovesOnlyWhatTheRunUnpacked) {
  installer_->Cleanup();  // before any installation: nothing to do
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  EXPECT_EQ(InstallCsp(archive), kSucceeded);
  EXPECT_TRUE(Exists(Scratch("dl/qvcsp/install.sh")));
  installer_->Cleanup();
  EXPECT_FALSE(Exists(Scratch("dl/qvcsp")));
  EXPECT_TRUE(Exists(archive)) << "the archive stays";
}

// What lay there before is neither trusted nor touched: the archive is not
// unpacked over it, and nothing runs as root.
TEST_F(InstallerTest, NothingIsUnpackedOverADirectoryThatWasThereBefore) {
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  WriteFile(Scratch("dl/qvcsp/install.sh"), "#!/bin/bash\necho planted > '" + Scratch("script-ran") + "'\n", true);
  EXPECT_EQ(InstallCsp(archive), kFailed);
  EXPECT_FALSE(Exists(Scratch("script-ran")));
  EXPECT_FALSE(Exists(Scratch("pkexec-record")));
  EXPECT_NE(Details().find(Scratch("dl/qvcsp") + " is there already"), std::string::npos) << Details();
  installer_->Cleanup();
  EXPECT_TRUE(Exists(Scratch("dl/qvcsp/install.sh")));
}

TEST_F(InstallerTest, CleanupRemovesEverythingTheExtractionsMadeAndNothingElse) {
  // An archive with a member beside its top directory, unpacked twice
  // while the wizard stays open.
  WriteFile(Scratch("src/stray.txt"), "outside the top directory");
  const std::string first = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  WriteFile(Scratch("dl/mine.txt"), "the user's own file");
  EXPECT_EQ(InstallCsp(first), kSucceeded);
  EXPECT_TRUE(Exists(Scratch("dl/stray.txt")));
  const std::string second = MakeArchive("qvcsp-2.tgz", "qvcsp-2", "exit 0");
  EXPECT_EQ(InstallCsp(second), kSucceeded);
  installer_->Cleanup();
  for (const char* gone : {"dl/qvcsp", "dl/qvcsp-2", "dl/stray.txt"}) EXPECT_FALSE(Exists(Scratch(gone))) << gone;
  EXPECT_EQ(ReadFile(Scratch("dl/mine.txt")), "the user's own file");
  EXPECT_TRUE(Exists(first));
  EXPECT_TRUE(Exists(second));
}

// The window closes while tar still unpacks: tar runs as the user and is
// stopped rather than waited for, no root prompt follows, and what it had
// unpacked goes once it has ended.
TEST_F(InstallerTest, ClosingDuringTheExtractionStopsIt) {
  WriteFile(Scratch("bin/tar"),
            "#!/bin/bash\n/bin/tar \"$@\"\ntouch '" + Scratch("tar-started") + "'\nexec sleep 600\n", true);
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  model->archiveCheck = CheckOf(archive);
  installer_->InstallCsp(wxString::FromUTF8(archive));
  ASSERT_TRUE(WaitFor("tar to unpack and go on", [&] { return Exists(Scratch("tar-started")); }));
  installer_->Cleanup();
  EXPECT_TRUE(WaitFor("tar stopped and its files removed", [&] { return !Exists(Scratch("dl/qvcsp")); }));
  PumpFor(300ms);
  EXPECT_FALSE(Exists(Scratch("pkexec-record"))) << "nothing runs as root after the close";
  EXPECT_TRUE(Exists(archive));
}

// The same when the wizard is gone before tar ends: the stopped tar is
// waited for on the way out, and its files go after it.
TEST_F(InstallerTest, AnExtractionOutlivingTheWizardIsCleanedUpAfterIt) {
  WriteFile(Scratch("bin/tar"),
            "#!/bin/bash\n/bin/tar \"$@\"\ntouch '" + Scratch("tar-started") + "'\nexec sleep 600\n", true);
  const std::string archive = MakeArchive("qvcsp.tgz", "qvcsp", "exit 0");
  model->archiveCheck = CheckOf(archive);
  installer_->InstallCsp(wxString::FromUTF8(archive));
  ASSERT_TRUE(WaitFor("tar to unpack and go on", [&] { return Exists(Scratch("tar-started")); }));
  installer_->Cleanup();
  installer_.reset();
  ChildProcess::WaitForAbandoned();
  EXPECT_FALSE(Exists(Scratch("dl/qvcsp")));
  EXPECT_FALSE(Exists(Scratch("pkexec-record")));
  EXPECT_TRUE(model->reports.empty());
}

TEST_F(InstallerTest, ClosingDuringTheInstallationLeavesItToFinish) {
  WriteFile(Scratch("pkexec-mode"), "wait");
  const std::string archive =
      MakeArchive("qvcsp.tgz", "qvcsp", "head -c 1048576 /dev/zero; echo done > '" + Scratch("finished") + "'");
  model->archiveCheck = CheckOf(archive);
  installer_->InstallCsp(wxString::FromUTF8(archive));
  ASSERT_TRUE(WaitFor("pkexec to start", [&] { return Exists(Scratch("pkexec-record")); }));
  // The window closes: cleanup must not pull the directory away, and the
  // wizard ends while the root installation still runs.
  installer_->Cleanup();
  EXPECT_TRUE(Exists(Scratch("dl/qvcsp/install.sh")));
  installer_.reset();
  WriteFile(Scratch("pkexec-release"), "");
  ChildProcess::WaitForAbandoned();
  EXPECT_EQ(ReadFile(Scratch("finished")), "done\n") << "the installation ran to its end";
  EXPECT_FALSE(Exists(Scratch("dl/qvcsp"))) << "removed once the installation has ended";
  EXPECT_TRUE(model->reports.empty()) << "nothing reports to a closed wizard";
}

struct BrowserScriptCase {
  const char* name;
  int exitCode;
  bool writesLog;
  std::string report;
};

// The browser installation script lies beside the wizard (here: in "app"),
// wherever the wizard was started from.
class BrowserInstallTest : public InstallerTest, public ::testing::WithParamInterface<BrowserScriptCase> {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    installer_ = std::make_unique<Installer>(model, wxString::FromUTF8(Scratch("app")));
    StartRun(BrowserOption::Yandex);
    AtBrowserInstall()(*this);
  }
};

TEST_P(BrowserInstallTest, ScriptBesideTheWizardInstallsThePackageInADirectoryOfItsOwn) {
  const BrowserScriptCase& c = GetParam();
  const std::string script = Scratch("app/install_browser_linux.sh");
  WriteFile(script, "printf '%s\\n' \"$@\" > '" + Scratch("browser-args") + "'\npwd > '" + Scratch("browser-cwd") +
                        "'\n" +
                        (c.writesLog ? "echo \"Installing $1\" > qvmaster.log\necho 'apt: done' >> qvmaster.log\n" : "") +
                        "echo 'to the terminal only'\nexit " + std::to_string(c.exitCode) + "\n");
  const std::string package = Scratch("dl/Yandex Browser 'corp' $(id).deb");
  model->browserSha256 = "0a1b2c";
  EXPECT_EQ(Finish([&] { installer_->InstallBrowser(wxString::FromUTF8(package)); }), c.report);
  EXPECT_EQ(ReadFile(Scratch("browser-args")), package + "\n0a1b2c\n")
      << "the package path is one argument, and the download's digest follows";
  EXPECT_EQ(Details(), "Current command:\n/bin/bash " + script + " " + package + " 0a1b2c\nOutput:\n" +
                           (c.writesLog ? "Installing " + package + "\napt: done\n" : ""));
  // A directory this run made, which only its user may enter, and which
  // goes with the window.
  std::string workDir = ReadFile(Scratch("browser-cwd"));
  workDir.pop_back();
  struct stat info {};
  ASSERT_EQ(stat(workDir.c_str(), &info), 0) << workDir;
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_NE(workDir, Scratch("app"));
  installer_->Cleanup();
  EXPECT_FALSE(Exists(workDir));
}

const BrowserScriptCase kBrowserScripts[] = {
    {"Installed", 0, true, kSucceeded},
    {"SameOrNewer", 113, true, "InstallationFinished(SameOrNewerInstalled)"},
    {"AlreadyInstalled", 114, true, "InstallationFinished(AlreadyInstalled)"},
    {"Fails", 1, true, kFailed},
    {"FailsWithoutLog", 1, false, kFailed},
    {"NoTemporaryDirectory", 111, false, "InstallationFinished(TmpDirFailed)"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, BrowserInstallTest, ::testing::ValuesIn(kBrowserScripts),
                         CaseName());

struct ProbeCase {
  const char* name;
  const char* first;   // script body of /usr/bin/yandex-browser, nullptr: absent
  const char* second;  // script body of /usr/bin/yandex-browser-stable
  const char* version;
};

class VersionProbeTest : public InstallerTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(VersionProbeTest, FirstCandidateThatAnswersGivesTheVersion) {
  const ProbeCase& c = GetParam();
  for (const auto& [path, body] : {std::pair{"/usr/bin/yandex-browser", c.first},
                                   std::pair{"/usr/bin/yandex-browser-stable", c.second}}) {
    if (body == nullptr) {
      RemoveFile(path);
    } else {
      WriteFile(path, std::string("#!/bin/bash\n") + body + "\n", true);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(installer_->GetYandexBrowserVersion().utf8_string(), c.version);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "a hung browser must not freeze the wizard";
  RemoveFile("/usr/bin/yandex-browser");
  RemoveFile("/usr/bin/yandex-browser-stable");
}

const ProbeCase kProbes[] = {
    {"FirstAnswers", "echo 'Yandex 23.9.1.962 corp'", "echo 'Yandex 99.0'", "23.9.1.962"},
    {"ErrorsAreDiscarded", "echo 'noise' >&2; echo 'Yandex 24.1.0'", nullptr, "24.1.0"},
    {"SilentFirstLetsTheSecondDecide", "exit 0", "echo 'Yandex 22.0.0.0'", "22.0.0.0"},
    {"MissingFirst", nullptr, "echo 'Yandex 21.11.5'", "21.11.5"},
    {"HungFirst", "sleep 600", "echo 'Yandex 23.1'", "23.1"},
    {"SaysItsVersionAndStaysOn", "echo 'Yandex 23.5'; exec >&-; sleep 600", nullptr, "23.5"},
    {"FirstWritesForeverOnOneLine", "yes 'a b c' | tr -d '\\n'", "echo 'Yandex 23.2'", "23.2"},
    {"None", nullptr, nullptr, ""},
    {"LastLineWithoutBlank", "echo 'Yandex 23.1'; echo done", nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Browsers, VersionProbeTest, ::testing::ValuesIn(kProbes),
                         CaseName());

}  // namespace
