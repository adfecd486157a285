// How a request's end is judged: a break that asking again may mend, or a
// failure, and which text says why.
#include <optional>

#include <gtest/gtest.h>

#include "download/partial_file.h"
#include "download/transfer_course.h"
#include "download/transfer_end.h"
#include "harness/case_name.h"

namespace {

using Verdict = PartialFile::Verdict;

// One row holds both the inputs and the expected answer. CourseOf reads stop, stall and verdict,
// EndOf reads the state and the answer's facts, and bytesArrived goes straight to BrokeOff, whose
// result must equal brokeOff.
struct EndCase {
  const char* name;
  wxWebRequest::State state;
  // The body's verdict, if the answer was judged; a stop of the
  // downloader's own, and whether it was a stall.
  std::optional<Verdict> verdict;
  // Empty means that the downloader did not stop the request itself. It must not be null, since
  // CourseOf looks at its first character.
  const char* stop;
  bool stall;
  int status;
  long connectCode;
  bool chainUnverified;
  bool bytesArrived;
  bool brokeOff;
};

// Most rows change only a fact or two of another, so a failure points at the rule it names.
// StallIsResumed and UsersCancelIsNoBreak are both cancelled with bytes arrived, and the stop
// marked as a stall makes the first a break.
const EndCase kEnds[] = {
    {"TransportBreakAfterBytes", wxWebRequest::State_Failed, Verdict::Replace, "", false, 200, 0, false, true, true},
    {"TransportBreakBeforeABodyWasJudged", wxWebRequest::State_Failed, {}, "", false, 0, 0, false, true, true},
    {"NothingArrivedYet", wxWebRequest::State_Failed, Verdict::Replace, "", false, 200, 0, false, false, false},
    {"StallIsResumed", wxWebRequest::State_Cancelled, Verdict::Append, "stalled", true, 206, 0, false, true, true},
    {"UsersCancelIsNoBreak", wxWebRequest::State_Cancelled, Verdict::Replace, "", false, 200, 0, false, true, false},
    {"FullDiskIsNoBreak", wxWebRequest::State_Failed, Verdict::Replace, "no room", false, 200, 0, false, true, false},
    {"ErrorStatusIsNoBreak", wxWebRequest::State_Failed, Verdict::NotTheFile, "", false, 500, 0, false, true, false},
    {"ProxyRefusalIsNoBreak", wxWebRequest::State_Failed, {}, "", false, 0, 407, false, true, false},
    {"ProxyLetThrough", wxWebRequest::State_Failed, Verdict::Replace, "", false, 200, 200, false, true, true},
    {"UntrustedChainIsNoBreak", wxWebRequest::State_Failed, {}, "", false, 0, 0, true, true, false},
};

class TransferEndTest : public ::testing::TestWithParam<EndCase> {};

// Replays the row's history in a fixed order: the request, then a stop if the row has one, then
// the verdict. Without a verdict Judge is not called at all, which stands for an answer that broke
// off before its body was judged.
TransferCourse CourseOf(const EndCase& c) {
  TransferCourse course;
  course.Request(false);
  if (*c.stop != '\0') course.Stop(c.stop, c.stall);
  if (c.verdict) course.Judge(*c.verdict);
  return course;
}

// The error and the status text are the same for each row, so differing answers can't come from
// the texts.
TransferEnd EndOf(const EndCase& c) {
  TransferEnd end;
  end.state = c.state;
  end.error = "Connection reset by peer";
  end.head.status = c.status;
  end.head.statusText = "Status";
  end.connectCode = c.connectCode;
  end.chainUnverified = c.chainUnverified;
  return end;
}

TEST_P(TransferEndTest, BreaksThatAskingAgainMayMend) {
  const EndCase& c = GetParam();
  EXPECT_EQ(EndOf(c).BrokeOff(CourseOf(c), c.bytesArrived), c.brokeOff);
}

INSTANTIATE_TEST_SUITE_P(Ends, TransferEndTest, ::testing::ValuesIn(kEnds), CaseName());

// Climbs from the weakest cause to the strongest on one end and one course. The transport's error
// shows only while nothing better is known, and the proxy's text then replaces it.
TEST(TransferEndFailureTest, TheOwnCauseThenTheProxyThenAShortFileThenTheTransport) {
  TransferEnd end;
  end.error = "Connection reset by peer";
  TransferCourse course;
  course.Request(false);
  course.Judge(Verdict::Replace);
  PartialFile file;
  EXPECT_EQ(end.Failure(course, "", nullptr), "Connection reset by peer");
  EXPECT_EQ(end.Failure(course, "The proxy server p:3128 refused", nullptr), "The proxy server p:3128 refused");
  // The stop comes last because it stays in the course. The proxy's text is still passed below,
  // which shows that the downloader's own cause outranks it.
  course.Stop("There is not enough free space in /d.", false);
  EXPECT_EQ(end.Failure(course, "The proxy server p:3128 refused", &file), "There is not enough free space in /d.");
}

}  // namespace
