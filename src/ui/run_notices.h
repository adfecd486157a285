#pragma once
#include <functional>
#include <optional>
#include <string>

#include "core/master_enums.h"
#include "system/desktop/desktop_notification.h"
#include "system/desktop/launcher_entry.h"

// Word of a run for users who are in other windows meanwhile: the
// downloads' progress on the dock or task bar, and a notification of the
// desktop's when the run ends or waits for an answer, unless the window
// has the focus. A click on the notification raises the window.
class RunNotices {
 public:
  // `raise` brings the window forward with the desktop's activation token.
  explicit RunNotices(std::function<void(const std::string& token)> raise);

  void RunStarted();
  void StageChanged(Stage stage, StageState state, double progress);
  void RunEnded(bool windowFocused);
  void AnswerAwaited(bool windowFocused);

 private:
  void Notify(Stage stage, const wxString& body);

  DesktopNotification notification_;
  LauncherEntry launcher_;
  // The stage that last changed, and the run's first that failed: a failed
  // browser installation is followed by the plug-in test.
  Stage stage_ = Stage::Initial;
  std::optional<Stage> failed_;
};
