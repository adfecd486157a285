// The window in Russian, as most of the wizard's users see it: the texts
// come from the catalog built beside the wizard, and none is clipped.
#include <gtest/gtest.h>

#include "core/controller_fixture.h"
#include "harness/layout_checks.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"

using namespace qvtest;

namespace {

using RussianWindowTest = ControllerFixture;

TEST_F(RussianWindowTest, ShowsTheRussianTextsUnclipped) {
  Create();
  EXPECT_EQ(window->StartButton()->GetLabel().utf8_string(), "Начать установку");
  EXPECT_EQ(window->BrowserChoice()->GetString(0).utf8_string(), "Не устанавливать");
  EXPECT_EQ(window->BrowserChoice()->GetString(1).utf8_string(), "Яндекс Браузер");
  const std::string log = window->ColouredLog();
  EXPECT_NE(log.find("Ваша система: "), std::string::npos) << log;
  EXPECT_NE(log.find("Установленные криптопровайдеры: [R]не найдены"), std::string::npos) << log;
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), "window-start-up-ru");

  StartRun(BrowserOption::Yandex);
  Then({AtCspInstall(), Installed(InstallStatus::Failed, "Current command:\ntar xf a.tgz\n")})(*this);
  Settle();
  EXPECT_EQ(window->ActionButton()->GetLabel().utf8_string(), "Показать подробности установки");
  EXPECT_NE(window->ColouredLog().find("[R]Во время установки произошла ошибка\n"), std::string::npos);
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), "window-installation-failed-ru");

  Then({DownloadFails("x")})(*this);
  Frame()->DisplayInstallationFinish();
  Settle();
  EXPECT_EQ(window->StartButton()->GetLabel().utf8_string(), "Переустановить");
  ExpectNothingClipped(Frame());

  // The line under the progress bar while a broken download waits to resume.
  model->figures = TransferFigures{true, 34000000, 85000000, 0.0, 2, 5};
  Frame()->DisplayTransfer(*model->figures);
  Settle();
  const std::string line = window->TransferLine()->GetLabel().utf8_string();
  EXPECT_NE(line.find("Связь потеряна; повтор 2 из 5…"), std::string::npos) << line;
  ExpectNothingClipped(Frame());
  SaveScreenshot(Frame(), "window-csp-download-resuming-ru");
}

}  // namespace
