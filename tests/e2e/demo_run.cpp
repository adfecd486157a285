// The wizard driving itself through one whole run, for a machine where
// nobody can drive it: it types a name and an e-mail address, chooses
// Yandex Browser, presses the start button and confirms the integrity
// check when asked, saves a picture of the window at each stage and ends
// with a summary of what happened. Meant for the sandbox with the demo
// distribution (run_in_sandbox.sh --demo).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "e2e/whole_run.h"
#include "harness/sandbox_files.h"
#include "system/child_process.h"

using namespace qvtest;

namespace {

// Makes no window of its own: the wizard's window comes with the WholeRun inside Demo, once main
// has an event loop active.
class DemoApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Indexed by the row in the window, starting at the first stage, and kept untranslated because
// Summarize looks each one up in the catalog when it prints.
const char* const kStageNames[] = {"Download Quenvar CSP", "Integrity check", "Quenvar CSP + CAdES installation",
                                   "Download browser",      "Install browser", "CAdES plug-in test"};
const char* const kStateNames[] = {"not reached", "in progress", "succeeded", "failed"};
// Indexed by the Stage value, not by the row. The empty first entry fills the place of the initial
// stage, for which WaitUntilSettled makes no call.
const char* const kStageFiles[] = {"", "csp-download", "integrity-check", "csp-install",
                                   "browser-download", "browser-install", "plugin-test"};

// Indents every line of a text for the summary.
std::string Indented(const std::string& text) {
  std::string out = "  ";
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A line break at the very end gets no indent after it, or the summary's next line would be
    // shifted. "a\nb\n" becomes "  a\n  b\n".
    if (text[i] == '\n' && i + 1 < text.size()) out += "  ";
  }
  return text.empty() ? "  (nothing)\n" : out;
}

// The name patterns are quoted so that dpkg-query matches them and not the shell. Its exit status
// is ignored, because a name without a match is an expected result here and must not hide the
// packages that were found.
std::string InstalledPackages() {
  FILE* query = popen("dpkg-query -W -f='${db:Status-Abbrev}${Package} ${Version}\\n' 'lsb-qvcsp-*' 'qvcsp-*' "
                      "yandex-browser-corp falkett 2>/dev/null",
                      "r");
  if (query == nullptr) return "";
  std::string packages;
  char line[512];
  while (std::fgets(line, sizeof line, query) != nullptr) {
    const std::string entry = line;
    // Keeps only fully installed packages, whose status starts with "ii". "ii falkett 1.0\n" adds
    // "falkett 1.0\n", with the line break that fgets left in place.
    if (entry.rfind("ii ", 0) == 0) packages += entry.substr(entry.find_first_not_of(' ', 3));
  }
  pclose(query);
  return packages;
}

class Demo {
 public:
  int Run() {
    Shot("start");
    run_.Start("Demo User", "demo.user@example.org", BrowserOption::Yandex);
    // Each pass ends in one of three ways: out of time, at the integrity question, which is
    // confirmed before waiting again, or at the end of the run.
    for (;;) {
      if (!run_.WaitUntilSettled([this](Stage stage) { Shot(kStageFiles[static_cast<int>(stage)]); })) {
        Shot("stuck");
        std::printf("The run did not end in time.\n");
        return 1;
      }
      if (!run_.AwaitsConfirmation()) break;
      Shot("confirmation");
      run_.Confirm();
    }
    Shot("end");
    return Summarize();
  }

 private:
  // The counter goes up first, so the pictures sort in the order they were taken, from
  // demo-01-start. The flush shows progress while a long stage is still running.
  void Shot(const std::string& moment) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    std::printf("  picture: %s\n", run_.Screenshot(std::string("demo-") + number + "-" + moment).c_str());
    std::fflush(stdout);
  }

  int Summarize() {
    const std::vector<int> states = run_.Window().RowStates();
    bool allSucceeded = true;
    std::printf("\nStages:\n");
    for (size_t i = 0; i < states.size(); ++i) {
      // A negative state can't index kStateNames, so it is listed as not reached.
      const int state = states[i] < 0 ? 0 : states[i];
      allSucceeded = allSucceeded && state == static_cast<int>(StageState::Succeeded);
      std::printf("  %-34s %s\n", wxGetTranslation(kStageNames[i]).utf8_string().c_str(), kStateNames[state]);
    }
    std::printf("\nMessages in the window:\n%s", Indented(run_.Window().MessageArea()->GetValue().utf8_string()).c_str());
    std::printf("\nIn the sandbox:\n");
    std::printf(" qvverify verdicts:\n%s", Indented(ReadFile(ScratchPath("qvverify.log"))).c_str());
    std::printf(" commands run as root:\n%s", Indented(ReadFile("/var/log/qvdemo-pkexec.log")).c_str());
    std::printf(" packages installed:\n%s", Indented(InstalledPackages()).c_str());
    std::printf(" Quenvar CSP release file:\n%s", Indented(ReadFile("/etc/opt/qvcsp/release")).c_str());
    std::printf(" pages the browser opened:\n%s", Indented(ReadFile("/var/log/qvdemo-browser.log")).c_str());
    rusage usage{};
    // Counts this process alone, without the installers and browsers it starts. Linux gives the
    // figure in KiB.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\nPeak resident memory of the wizard: %ld KiB\n", usage.ru_maxrss);
    std::printf("%s\n", allSucceeded ? "The whole run succeeded." : "The run did not succeed in every stage.");
    return allSucceeded ? 0 : 1;
  }

  WholeRun run_;
  int shots_ = 0;
};

}  // namespace

// Returns 0 when each stage succeeded, 1 when the run failed or got stuck, and 2 when the toolkit
// did not start.
int main(int argc, char** argv) {
  // Set before wxEntryStart, which would otherwise look for an application class registered by the
  // usual macro.
  wxApp::SetInstance(new DemoApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  // Messages go to stderr, since a log dialog would wait for a user who isn't there. The call
  // hands back the previous target, which is then ours to delete.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxImage::AddHandler(new wxPNGHandler);
  // The wizard's catalogs are built beside it.
  wxLocale locale;
  const int language = wxLocale::GetSystemLanguage();
  if (language != wxLANGUAGE_UNKNOWN) locale.Init(language, wxLOCALE_LOAD_DEFAULT);
  const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
  // The prefix has to be known before AddCatalog searches for the catalog.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(exeDir + "/../../src/app");
  locale.AddCatalog("qvmaster");
  int result = 0;
  {
    // OnRun is never called, so no main loop exists. This one is made active by hand for the waits
    // inside the run to dispatch events.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    {
      // The inner scope destroys Demo while the loop is still active, because closing the window
      // needs events handled. Abandoned child processes are waited for after that, and the toolkit
      // is taken down last.
      Demo demo;
      result = demo.Run();
    }
    ChildProcess::WaitForAbandoned();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
