// What a user sees at the moments that matter, saved as screenshots under
// the artifacts directory (with QV_SCREENSHOT_SUFFIX in the name, for the
// run with a larger system font), with nothing clipped at any of them.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/controller_fixture.h"
#include "harness/layout_checks.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "install/installer_linux.h"
#include "ui/master_view_wx.h"
#include "ui/qv_details_dialog.h"

using namespace qvtest;

namespace {

std::string Shot(const std::string& name) {
  const char* suffix = std::getenv("QV_SCREENSHOT_SUFFIX");
  return name + (suffix != nullptr ? suffix : "");
}

using ScreenshotTest = ControllerFixture;

TEST_F(ScreenshotTest, StartUp) {
  Create();
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), Shot("window-start-up"));
}

TEST_F(ScreenshotTest, DuringTheCspDownload) {
  Create();
  model->progress = 0.4;
  ASSERT_TRUE(TypeInto(window->NameEntry(), "Ivan Petrov"));
  ASSERT_TRUE(TypeInto(window->EmailEntry(), "ivan@example.org"));
  Click(window->StartButton());
  ASSERT_TRUE(WaitFor("the progress bar at 40", [&] { return window->ProgressBar()->GetValue() == 40; }));
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), Shot("window-csp-download"));
}

TEST_F(ScreenshotTest, WaitingToResumeTheCspDownload) {
  Create();
  model->progress = 0.4;
  model->figures = TransferFigures{true, 34000000, 85000000, 0.0, 2, 5};
  ASSERT_TRUE(TypeInto(window->NameEntry(), "Ivan Petrov"));
  ASSERT_TRUE(TypeInto(window->EmailEntry(), "ivan@example.org"));
  Click(window->StartButton());
  ASSERT_TRUE(WaitFor("the line saying the download resumes",
                      [&] { return window->TransferLine()->GetLabel().Contains("resuming, try 2 of 5"); }));
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), Shot("window-csp-download-resuming"));
}

TEST_F(ScreenshotTest, FailedInstallationWithDetails) {
  Create();
  StartRun(BrowserOption::Yandex);
  const std::string log =
      "Current command:\ntar xf /root/Downloads/qvcsp-5.0.12500-linux-amd64.tgz\nOutput:\n"
      "Current command:\npkexec /root/Downloads/qvcsp-5.0.12500-linux-amd64/install.sh --yes kc1 " +
      wxJoin(Installer::CspPackages(), ' ', '\0').utf8_string() +
      "\nOutput:\nError executing command as another user: Request dismissed\n";
  Then({AtCspInstall(), Installed(InstallStatus::Failed, log)})(*this);
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), Shot("window-installation-failed"));
  // The dialog the action button opens, shown over the window as the
  // user sees it.
  qv::DetailsDialog dialog(Frame(), "Installation details", controller->GetInstallationDetails());
  dialog.CentreOnParent();
  dialog.Show();
  // The window manager would give the new dialog the focus; here a click does.
  Click(&dialog);
  ExpectNothingClipped(&dialog);
  SaveScreenshot(nullptr, Shot("window-installation-failed-details"));
  dialog.Hide();
}

TEST_F(ScreenshotTest, AfterASuccessfulRun) {
  Create();
  StartRun(BrowserOption::Yandex);
  Then({AtPluginTest(), BrowserLaunched(true)})(*this);
  Settle();
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), Shot("window-run-succeeded"));
}

}  // namespace
