// The pauses before each resume, and the end of the tries.
#include <gtest/gtest.h>

#include "download/resume_schedule.h"

namespace {

using namespace std::chrono_literals;

TEST(ResumeScheduleTest, EachPauseDoublesTheOneBefore) {
  const struct {
    int resume;
    std::chrono::milliseconds pause;
  } cases[] = {{1, 10ms}, {2, 20ms}, {3, 40ms}, {4, 80ms}, {5, 160ms}};
  for (const auto& c : cases) EXPECT_EQ(ResumeSchedule::PauseBefore(c.resume, 10ms), c.pause) << c.resume;
}

TEST(ResumeScheduleTest, NoWaitPastTheLastTry) {
  bool resumed = false;
  ResumeSchedule schedule([&] { resumed = true; });
  EXPECT_FALSE(schedule.Wait(ResumeSchedule::kTries + 1));
  EXPECT_FALSE(resumed);
}

TEST(ResumeScheduleTest, APausedDownloadShowsWhichTryComes) {
  TransferFigures stored;
  stored.active = true;
  stored.received = 300;
  stored.expected = 1000;
  const TransferFigures paused = ResumeSchedule::Paused(stored, 2);
  EXPECT_EQ(paused.received, 300);
  EXPECT_EQ(paused.expected, 1000);
  EXPECT_EQ(paused.resumingTry, 2);
  EXPECT_EQ(paused.resumeTries, ResumeSchedule::kTries);
}

}  // namespace
