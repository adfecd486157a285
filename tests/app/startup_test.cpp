// The real executable as a user starts it: language, catalog lookup and the
// framework's command-line switches.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "harness/wait.h"
#include "system/process/bounded_run.h"
#include "system/process/child_process.h"
#include "system/process/owned_child.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

wxString Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? wxString::FromUTF8(value) : wxString();
}

// Runs a program to its end (at most `timeout`) and returns what it wrote.
wxString RunToEnd(const ChildCommand& command, std::chrono::milliseconds timeout = 30s) {
  return wxString::FromUTF8(RunBounded(command, timeout, 1 << 20, ChildErrors::WithOutput).output);
}

// A scratch directory removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    path_ = wxFileName::CreateTempFileName("qvstart");
    wxRemoveFile(path_);
    wxFileName::Mkdir(path_, wxS_DIR_DEFAULT);
  }
  ~ScratchDir() { wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE); }
  const wxString& Path() const { return path_; }

 private:
  wxString path_;
};

// The wizard started as a desktop user would, in its own process group.
class RunningWizard {
 public:
  RunningWizard(const wxString& executable, const wxString& language, const wxString& workingDir,
                const wxString& home) {
    ChildProcess& process = wizard_.Renew();
    process.Start(ChildCommand{executable}
                      .In(workingDir)
                      .Set("LANG", language)
                      .Unset("LC_ALL")
                      .Unset("LANGUAGE")
                      .Set("HOME", home)
                      .AsGroupLeader());
    pid_ = process.GetPid();
  }
  ~RunningWizard() {
    wizard_.Get()->Stop();
    EXPECT_TRUE(WaitFor(
        "the wizard's process to end", [&] { return !wizard_.IsRunning(); }, 5s));
  }
  long Pid() const { return pid_; }

  // Titles of this process's visible top-level windows, once the first appears.
  wxArrayString WindowTitles() const {
    wxArrayString titles;
    wxString ids =
        RunToEnd({"xdotool", "search", "--sync", "--onlyvisible", "--pid", wxString::Format("%ld", pid_)}, 20s);
    for (const wxString& id : wxSplit(ids.Trim(), '\n')) {
      if (id.empty()) continue;
      titles.Add(RunToEnd({"xdotool", "getwindowname", id}).Trim().Trim(false));
    }
    return titles;
  }

 private:
  // Nobody is told of its end: the test asks whether it still runs.
  OwnedChild wizard_{nullptr};
  long pid_ = 0;
};

TEST(StartupTest, HelpPrintsUsageAndOpensNoWindow) {
  const wxString output = RunToEnd({Env("QV_QVMASTER"), "--help"});
  EXPECT_NE(output.find("Usage:"), wxString::npos) << output;
  EXPECT_NE(output.find("--verbose"), wxString::npos) << output;
}

struct LanguageCase {
  const char* name;
  const char* language;
  bool withCatalog;
  const char* expectedTitle;
};

class StartupLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(StartupLanguageTest, ShowsOneWindowInTheExpectedLanguage) {
  const LanguageCase& c = GetParam();
  ScratchDir install;
  ScratchDir home;
  const wxString executable = install.Path() + "/qvmaster";
  ASSERT_TRUE(wxCopyFile(Env("QV_QVMASTER"), executable));
  ASSERT_TRUE(wxFileName(executable).SetPermissions(wxS_DEFAULT | wxPOSIX_USER_EXECUTE));
  if (c.withCatalog) {
    const wxString po = install.Path() + "/qvmaster.po";
    wxFile(po, wxFile::write)
        .Write(wxString::FromUTF8("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                  "msgid \"Quenvar Master\"\nmsgstr \"Квенвар Мастер\"\n"),
               wxConvUTF8);
    ASSERT_TRUE(wxFileName::Mkdir(install.Path() + "/ru/LC_MESSAGES", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(RunBounded({"msgfmt", "-o", install.Path() + "/ru/LC_MESSAGES/qvmaster.mo", po}, 30s, 4096)
                    .Succeeded());
  }
  // Started from elsewhere: the catalog is found beside the executable.
  RunningWizard wizard(executable, c.language, "/", home.Path());
  ASSERT_GT(wizard.Pid(), 0);
  ASSERT_FALSE(wizard.WindowTitles().empty()) << "no window appeared";
  // A complaint would come as a second window a moment later.
  PumpFor(1500ms);
  const wxArrayString titles = wizard.WindowTitles();
  ASSERT_EQ(titles.size(), 1u) << wxJoin(titles, '|');
  EXPECT_EQ(titles[0].utf8_string(), c.expectedTitle);
}

const LanguageCase kLanguages[] = {
    {"CatalogBesideExecutable", "ru_RU.UTF-8", true, "Квенвар Мастер"},
    {"UnknownLanguage", "xx_XX.UTF-8", false, "Quenvar Master"},
    {"LanguageWithoutSystemLocale", "de_CH.UTF-8", false, "Quenvar Master"},
};

INSTANTIATE_TEST_SUITE_P(Languages, StartupLanguageTest, ::testing::ValuesIn(kLanguages),
                         CaseName());

}  // namespace
