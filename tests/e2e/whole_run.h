#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/master_controller.h"
#include "harness/main_window_probe.h"

namespace qvtest {

// The wizard as its user meets it: the real controller, model and window,
// driven with the real mouse and keyboard.
class WholeRun {
 public:
  WholeRun();
  ~WholeRun();

  MainWindowProbe& Window() { return *window_; }
  MasterController& Controller() { return *controller_; }

  // Types the credentials, chooses a browser and presses the start button.
  void Start(const std::string& name, const std::string& email, BrowserOption browser);
  // Runs until the run has ended or waits for the user's confirmation of
  // the integrity check; false when neither came in time. `onStage` is
  // called at each stage the run enters.
  bool WaitUntilSettled(const std::function<void(Stage)>& onStage = {});
  // Whether the window asks the user to confirm the partial integrity check.
  bool AwaitsConfirmation() const;
  // Presses the confirmation button.
  void Confirm();
  // Whether the start button is offered again: the run has ended.
  bool Ended() const;
  // Closes the window as its close box does, when the wizard asks nothing.
  void Close();
  // The same while work would be lost: the wizard asks, and the question is
  // answered with `answer` (wxID_YES or wxID_NO).
  void CloseAnswering(int answer);
  // Whether the window has gone.
  bool Closed() const;

  // Saves a picture of the window as an artifact; returns its path.
  std::string Screenshot(const std::string& name);

 private:
  MasterFrameWx* Frame() const;

  std::unique_ptr<MasterController> controller_;
  std::unique_ptr<MainWindowProbe> window_;
};

}  // namespace qvtest
