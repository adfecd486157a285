// Runs GoogleTest inside a live wx application, so that tests use real
// windows, timers, web requests and child processes.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

namespace {
class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Set by an assertion that fires outside any test (start-up, clean-up).
bool assertedOutsideTests = false;

// Every wx assertion fails the test that was running, naming where it fired
// and what it checked; one outside the tests fails the program.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
  const std::string what = "wx assertion \"" + condition.utf8_string() + "\" failed in " + function.utf8_string() +
                           (message.empty() ? std::string() : ": " + message.utf8_string());
  if (testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE_AT(file.utf8_str().data(), line) << what;
    return;
  }
  fprintf(stderr, "%s:%d: %s\n", file.utf8_str().data(), line, what.c_str());
  assertedOutsideTests = true;
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // The tests click and type with real input events, which on a person's
  // own display would land in whatever window has the focus there.
  const char* display = std::getenv("DISPLAY");
  const char* privateDisplay = std::getenv("QV_PRIVATE_DISPLAY");
  if (display == nullptr || privateDisplay == nullptr || std::string(display) != privateDisplay) {
    fprintf(stderr, "the tests run only on a private display (tests/harness/launch.sh, as ctest starts them)\n");
    return 2;
  }
  wxSetAssertHandler(FailOnAssert);
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "cannot start the toolkit (is DISPLAY set?)\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  // No log box may wait for a click that never comes.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxImage::AddHandler(new wxPNGHandler);
  // QV_TEST_LANGUAGE (e.g. "ru") runs the tests in that language, with the
  // catalog built beside the wizard, as the wizard itself loads it.
  wxLocale locale;
  if (const char* language = std::getenv("QV_TEST_LANGUAGE")) {
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(language);
    if (info == nullptr || !locale.Init(info->Language)) {
      fprintf(stderr, "cannot switch to %s\n", language);
      return 2;
    }
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(std::string(std::getenv("QV_BINARY_DIR")) + "/src/app");
    locale.AddCatalog("qvmaster");
  }
  int result = 0;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return assertedOutsideTests ? 1 : result;
}
