/*
 * Turns stage changes into progress on the launcher and keeps the stage that a closing
 * notification is titled with. RunStarted has to come before a run's first StageChanged, or
 * RunEnded would name a failure of the run before.
 */
#include "ui/run_notices.h"

#include <wx/intl.h>

#include "ui/window_vocabulary.h"

RunNotices::RunNotices(std::function<void(const std::string& token)> raise) : notification_(std::move(raise)) {}

void RunNotices::RunStarted() { failed_.reset(); }

void RunNotices::StageChanged(Stage stage, StageState state, double progress) {
  stage_ = stage;
  if (state == StageState::Failed && !failed_) failed_ = stage;
  // Only the downloads know how far they are.
  if (state == StageState::InProgress && progress >= 0) {
    launcher_.ShowProgress(progress);
  } else {
    launcher_.Clear();
  }
}

void RunNotices::RunEnded(bool windowFocused) {
  launcher_.Clear();
  if (windowFocused) return;
  if (failed_) {
    Notify(*failed_, _("This stage failed."));
  } else {
    Notify(stage_, _("The installation is complete."));
  }
}

void RunNotices::AnswerAwaited(bool windowFocused) {
  if (!windowFocused) Notify(stage_, _("Quenvar Master waits for your answer."));
}

void RunNotices::Notify(Stage stage, const wxString& body) {
  // A stage with no row, such as Stage::Initial before any change, matches nothing, so no
  // notification is shown.
  for (const StageRow& row : kStageRows) {
    if (row.stage == stage) notification_.Show(wxGetTranslation(row.label), body, _("Show the window"));
  }
}
