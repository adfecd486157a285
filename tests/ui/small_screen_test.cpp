// The window on a screen smaller than it would like to be (a virtual
// machine's 800x600 or 1024x768, a 2560x1600 screen at GDK_SCALE=2): each
// ctest entry runs this program on a private Xvfb of that size, named in
// QV_SCREEN for the pictures. At every moment that changes the layout the
// window stays within the work area, no text is cut short, every control can
// be brought into view, and the log still shows a few lines.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/controller_fixture.h"
#include "harness/case_name.h"
#include "harness/layout_checks.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"

using namespace qvtest;

namespace {

constexpr int kLeastLogLines = 3;

// The CSP's download, broken, waits to resume: the longest line under the
// progress bar.
Outcome ResumingDownload() {
  return [](ControllerFixture& f) {
    f.model->figures = TransferFigures{true, 34000000, 85000000, 0.0, 2, 5};
    ASSERT_TRUE(WaitFor("the line under the progress bar", [&] { return !f.window->TransferLine()->GetLabel().empty(); }));
  };
}

struct MomentCase {
  const char* name;
  // Of the picture's name, after the screen's.
  const char* picture;
  bool startsRun;
  Outcome bringAbout;
  // Whether the action button asks the user something.
  bool asks;
};

const MomentCase kMoments[] = {
    {"StartUp", "", false, NoOutcome(), false},
    {"IntegrityConfirmation", "-integrity-confirmation", true,
     Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)}), true},
    {"InstallationFailed", "-installation-failed", true,
     Then({AtCspInstall(), Installed(InstallStatus::Failed, "Current command:\ntar\n")}), true},
    {"DownloadResuming", "-csp-download-resuming", true, ResumingDownload(), false},
    {"RunSucceeded", "-run-succeeded", true, Then({AtPluginTest(), BrowserLaunched(true)}), false},
};

class SmallScreenTest : public ControllerFixture, public ::testing::WithParamInterface<MomentCase> {};

std::string Picture(const MomentCase& c) {
  const char* screen = std::getenv("QV_SCREEN");
  return std::string("window-screen-") + (screen != nullptr ? screen : "default") + c.picture;
}

TEST_P(SmallScreenTest, WindowFitsTheWorkAreaWithEveryControlReachable) {
  const MomentCase& c = GetParam();
  Create();
  if (c.startsRun) StartRun(BrowserOption::Yandex);
  c.bringAbout(*this);
  Settle();
  SaveScreenshot(Frame(), Picture(c));
  ExpectNothingClipped(Frame());
  // What the user is asked is in view when it appears.
  ASSERT_EQ(window->ActionButton()->IsShown(), c.asks);
  if (c.asks) {
    EXPECT_TRUE(InView(window->ActionButton()));
  }
  int lineHeight = 0;
  window->MessageArea()->GetTextExtent("W", nullptr, &lineHeight);
  EXPECT_GE(window->MessageArea()->GetClientSize().y, kLeastLogLines * lineHeight);
  ExpectEveryControlReachable(Frame());
}

INSTANTIATE_TEST_SUITE_P(Moments, SmallScreenTest, ::testing::ValuesIn(kMoments), CaseName());

}  // namespace
