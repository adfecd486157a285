#include "download/resume_schedule.h"

#include <utility>

ResumeSchedule::ResumeSchedule(std::function<void()> resume) {
  timer_.Bind(wxEVT_TIMER, [resume = std::move(resume)](wxTimerEvent&) { resume(); });
}

bool ResumeSchedule::Wait(int resume) {
  if (resume > kTries) return false;
  timer_.StartOnce(static_cast<int>(PauseBefore(resume, firstPause_).count()));
  return true;
}

TransferFigures ResumeSchedule::Paused(TransferFigures figures, int resume) {
  figures.resumingTry = resume;
  figures.resumeTries = kTries;
  return figures;
}

std::chrono::milliseconds ResumeSchedule::PauseBefore(int resume, std::chrono::milliseconds first) {
  return first * (1 << (resume - 1));
}
