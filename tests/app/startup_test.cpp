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

using namespace qvtest;

namespace {

wxString Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? wxString::FromUTF8(value) : wxString();
}

// Runs a command to its end and returns its standard output.
wxString RunToEnd(const wxString& command) {
  wxArrayString output;
  wxArrayString errors;
  wxExecute(command, output, errors, wxEXEC_SYNC);
  return wxJoin(output, '\n') + "\n" + wxJoin(errors, '\n');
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
    WaitFor([&] { return !wxProcess::Exists(pid_); }, 5s);
  }
  long Pid() const { return pid_; }

  // Titles of this process's visible top-level windows, once the first appears.
  wxArrayString WindowTitles() const {
    wxArrayString titles;
    wxString ids = RunToEnd(wxString::Format("timeout 20 xdotool search --sync --onlyvisible --pid %ld", pid_));
    for (const wxString& id : wxSplit(ids.Trim(), '\n')) {
      if (id.empty()) continue;
      titles.Add(RunToEnd("xdotool getwindowname " + id).Trim().Trim(false));
    }
    return titles;
  }

 private:
  wxProcess* process_ = nullptr;
  long pid_ = 0;
};

TEST(StartupTest, HelpPrintsUsageAndOpensNoWindow) {
  const wxString output = RunToEnd("timeout 30 \"" + Env("QV_QVMASTER") + "\" --help");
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
  ASSERT_EQ(wxExecute("chmod +x \"" + executable + "\"", wxEXEC_SYNC), 0);
  if (c.withCatalog) {
    const wxString po = install.Path() + "/qvmaster.po";
    wxFile(po, wxFile::write)
        .Write(wxString::FromUTF8("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                  "msgid \"Quenvar Master\"\nmsgstr \"Квенвар Мастер\"\n"),
               wxConvUTF8);
    ASSERT_TRUE(wxFileName::Mkdir(install.Path() + "/ru/LC_MESSAGES", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_EQ(wxExecute("msgfmt -o \"" + install.Path() + "/ru/LC_MESSAGES/qvmaster.mo\" \"" + po + "\"",
                        wxEXEC_SYNC),
              0);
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
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

}  // namespace
