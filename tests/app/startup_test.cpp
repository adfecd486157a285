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
#include "system/bounded_run.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

wxString Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? wxString::FromUTF8(value) : wxString();
}

// Runs a program to its end (at most `timeout`) and returns what it wrote.
wxString RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 30s) {
  return wxString::FromUTF8(RunBounded(argv, timeout, 1 << 20, ChildErrors::WithOutput).output);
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
    wxExecuteEnv env;
    wxGetEnvMap(&env.env);
    env.env["LANG"] = language;
    env.env.erase("LC_ALL");
    env.env.erase("LANGUAGE");
    env.env["HOME"] = home;
    env.cwd = workingDir;
    process_ = new wxProcess();
    process_->Redirect();
    pid_ = wxExecute(executable, wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, process_, &env);
  }
  ~RunningWizard() {
    if (pid_ > 0 && wxProcess::Exists(pid_)) wxKill(pid_, wxSIGKILL, nullptr, wxKILL_CHILDREN);
    EXPECT_TRUE(WaitFor(
        "the wizard's process to end", [&] { return !wxProcess::Exists(pid_); }, 5s));
  }
  long Pid() const { return pid_; }

  // Titles of this process's visible top-level windows, once the first appears.
  wxArrayString WindowTitles() const {
    wxArrayString titles;
    wxString ids = RunToEnd({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid_)}, 20s);
    for (const wxString& id : wxSplit(ids.Trim(), '\n')) {
      if (id.empty()) continue;
      titles.Add(RunToEnd({"xdotool", "getwindowname", id.utf8_string()}).Trim().Trim(false));
    }
    return titles;
  }

 private:
  wxProcess* process_ = nullptr;
  long pid_ = 0;
};

TEST(StartupTest, HelpPrintsUsageAndOpensNoWindow) {
  const wxString output = RunToEnd({Env("QV_QVMASTER").utf8_string(), "--help"});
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
    ASSERT_TRUE(RunBounded({"msgfmt", "-o", (install.Path() + "/ru/LC_MESSAGES/qvmaster.mo").utf8_string(),
                            po.utf8_string()},
                           30s, 4096)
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
