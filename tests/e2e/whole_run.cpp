/*
 * Drives the real wizard from outside and watches it through its controller and its window. The
 * constructor makes the controller, then wraps the window that came with it in a probe; Start
 * fills in the form, and WaitUntilSettled handles events until the run ends or asks for
 * confirmation. After Confirm the caller waits again. The window may be gone before this object
 * is, so Frame looks it up each time and can return null.
 */
#include "e2e/whole_run.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"

namespace qvtest {

namespace {
// A whole run downloads, verifies and installs: minutes on a slow machine
// with sanitizers, seconds here.
constexpr std::chrono::minutes kRunTimeout{3};

// Answers the wizard's exit question, whatever it asks.
class AnswerQuestion : public wxExpectModalBase<wxMessageDialog> {
 public:
  explicit AnswerQuestion(int answer) : answer_(answer) {}

 protected:
  // The returned answer takes the place of showing the dialog, so nothing blocks.
  int OnInvoked(wxMessageDialog*) const override { return answer_; }

 private:
  int answer_;
};
}  // namespace

WholeRun::WholeRun() {
  controller_ = std::make_unique<MasterController>();
  window_ = std::make_unique<MainWindowProbe>(Frame());
  Settle();
}

// The forced close can't be vetoed, so no exit question appears. wxWidgets deletes a closed frame
// later, from the event loop, so events are handled before the controller goes.
WholeRun::~WholeRun() {
  if (Frame() != nullptr) Frame()->Close(true);
  Settle();
  controller_.reset();
  Settle();
}

MasterFrameWx* WholeRun::Frame() const { return FindMainWindow(); }

void WholeRun::Start(const std::string& name, const std::string& email, BrowserOption browser) {
  ASSERT_TRUE(TypeInto(window_->NameEntry(), name));
  ASSERT_TRUE(TypeInto(window_->EmailEntry(), email));
  // The enumerator's value serves as the index in the list, so both must keep the same order.
  Choose(window_->BrowserChoice(), static_cast<int>(browser));
  Click(window_->StartButton());
}

// Waits in slices of a second up to the deadline. A stage that begins and ends between two looks
// at the controller is not reported.
bool WholeRun::WaitUntilSettled(const std::function<void(Stage)>& onStage) {
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  Stage seen = Stage::Initial;
  while (std::chrono::steady_clock::now() < deadline) {
    const bool settled = WaitFor(
        "the next stage, the end of the run or the confirmation button",
        [&] { return controller_->GetCurrentStage() != seen || Ended() || AwaitsConfirmation(); }, 1s);
    if (controller_->GetCurrentStage() != seen) {
      seen = controller_->GetCurrentStage();
      if (onStage && seen != Stage::Initial) onStage(seen);
      // A new stage is reported before the end is considered. If the last stage begins and the run
      // ends at once, onStage still gets its call, and the next pass returns true.
      continue;
    }
    if (settled) return true;
  }
  return false;
}

bool WholeRun::AwaitsConfirmation() const {
  const wxButton* button = window_->ActionButton();
  // Being shown is not enough, so the label is compared too, in the language now in use.
  return button->IsShown() && button->GetLabel() == _("I have verified downloaded distribution integrity");
}

void WholeRun::Confirm() { Click(window_->ActionButton()); }

bool WholeRun::Ended() const {
  // Both are required, so an enabled button doesn't count as the end while the controller is still
  // at work.
  return window_->StartButton()->IsEnabled() && !controller_->IsInstallationInProgress();
}

void WholeRun::Close() {
  RequestClose(Frame());
  Settle();
}

void WholeRun::CloseAnswering(int answer) {
  // The test fails if the close brings up no question, so this also checks that the wizard asks.
  wxTEST_DIALOG(RequestClose(Frame()), AnswerQuestion(answer));
  Settle();
}

bool WholeRun::Closed() const { return Frame() == nullptr; }

std::string WholeRun::Screenshot(const std::string& name) { return SaveScreenshot(Frame(), name); }

}  // namespace qvtest
