#pragma once
#include <chrono>
#include <functional>

#include <wx/timer.h>

#include "core/transfer_figures.h"

// The pauses before a broken file download asks for its rest: 1, 2, 4, 8
// and 16 times the first pause, and then no more tries.
class ResumeSchedule {
 public:
  static constexpr int kTries = 5;

  explicit ResumeSchedule(std::function<void()> resume);

  // The pause before the first resume.
  void SetFirstPause(std::chrono::milliseconds pause) { firstPause_ = pause; }
  // Waits before the resume numbered `resume`, counted from 1, and then
  // resumes; false when that try is past the last.
  bool Wait(int resume);
  void Cancel() { timer_.Stop(); }

  // The figures of a download that waits for the resume numbered `resume`.
  static TransferFigures Paused(TransferFigures figures, int resume);
  // The pause before the resume numbered `resume`, counted from 1.
  static std::chrono::milliseconds PauseBefore(int resume, std::chrono::milliseconds first);

 private:
  wxTimer timer_;
  std::chrono::milliseconds firstPause_{std::chrono::seconds(1)};
};
