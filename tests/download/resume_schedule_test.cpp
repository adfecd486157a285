// The pauses before each resume. The tries' end and the figures while a
// download waits are tested on real transfers, in resume_test.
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

}  // namespace
