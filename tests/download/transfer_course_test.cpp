// The course of a request: what each step knows, and the steps it cannot
// take.
#include <functional>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "download/transfer_course.h"

namespace {

using Step = TransferCourse::Step;
using Verdict = PartialFile::Verdict;

TEST(TransferCourseTest, AJudgedBodyIsWrittenOnlyWhenItIsTheFiles) {
  TransferCourse course;
  course.Request(true);
  EXPECT_TRUE(course.AskedForRest());
  EXPECT_FALSE(course.Judged());
  course.Judge(Verdict::Append);
  EXPECT_EQ(course.GetStep(), Step::Receiving);
  EXPECT_TRUE(course.Writing());
  course.Request(false);
  EXPECT_FALSE(course.Judged()) << "a new request's body is judged anew";
  course.Judge(Verdict::NotTheFile);
  EXPECT_FALSE(course.Writing());
}

TEST(TransferCourseTest, AStopKeepsItsReasonAndAStallStaysResumable) {
  TransferCourse course;
  course.Request(false);
  course.Stop("stalled", true);
  // The body arrives after the stop: judged, and the stop stays.
  course.Judge(Verdict::Replace);
  EXPECT_TRUE(course.StoppedByStall());
  EXPECT_TRUE(course.Writing());
  course.Stop("write failed", false);
  EXPECT_EQ(course.StopReason(), "write failed");
  EXPECT_TRUE(course.StoppedByStall());
  course.Request(true);
  EXPECT_FALSE(course.Stopped());
  EXPECT_EQ(course.StopReason(), "");
}

TEST(TransferCourseTest, ResumesAreCountedForTheFile) {
  TransferCourse course;
  course.BeginFile();
  for (int resume = 1; resume <= 3; ++resume) {
    course.Request(resume > 1);
    course.Pause();
    EXPECT_EQ(course.GetStep(), Step::Pausing);
    EXPECT_EQ(course.Resumes(), resume);
  }
  course.BeginFile();
  EXPECT_EQ(course.Resumes(), 0);
}

TEST(TransferCourseTest, AFailureWaitsForItsExplanation) {
  TransferCourse course;
  course.Request(false);
  course.Explain("certificate did not verify");
  EXPECT_EQ(course.GetStep(), Step::Explaining);
  EXPECT_EQ(course.Unexplained(), "certificate did not verify");
  course.Fail();
  EXPECT_EQ(course.GetStep(), Step::Failed);
}

int asserted = 0;

void CountAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++asserted; }

// Each move that no request can make.
TEST(TransferCourseTest, StepsThatNoRequestTakesAreRefused) {
  const wxAssertHandler_t before = wxSetAssertHandler(CountAssert);
  const std::function<void(TransferCourse&)> moves[] = {
      [](TransferCourse& c) { c.Judge(Verdict::Append); },
      [](TransferCourse& c) { c.Pause(); },
      [](TransferCourse& c) { c.Finish(); },
      [](TransferCourse& c) { c.Stop("late", false); },
      [](TransferCourse& c) { c.Explain("late"); },
  };
  for (const auto& move : moves) {
    TransferCourse course;
    course.Request(false);
    course.Fail();
    asserted = 0;
    move(course);
    EXPECT_EQ(asserted, 1);
  }
  wxSetAssertHandler(before);
}

}  // namespace
