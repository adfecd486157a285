// The harness itself: what it reports when a test goes wrong.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/colour.h>

#include "harness/wait.h"

using namespace qvtest;

namespace {

TEST(HarnessTest, AWxAssertionFailsTheTestNamingWhereAndWhat) {
  EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberately broken"), "deliberately broken");
  // The condition's source text is expected in the failure, not only a message.
  EXPECT_NONFATAL_FAILURE(wxASSERT(1 + 1 == 3), "1 + 1 == 3");
  testing::TestPartResultArray failures;
  {
    // Until the block ends, this thread's failures go into the array instead of failing this test,
    // so their file and line can be examined.
    testing::ScopedFakeTestPartResultReporter capture(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    wxFAIL_MSG("here");
  }
  // Counts back two lines to the wxFAIL_MSG call, so no line may be added or removed between them.
  const int line = __LINE__ - 2;
  ASSERT_EQ(failures.size(), 1);
  EXPECT_STREQ(failures.GetTestPartResult(0).file_name(), __FILE__);
  EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
}

TEST(HarnessTest, AnAssertionInsideTheToolkitFailsTheTest) {
  const wxColour unset;
  EXPECT_NONFATAL_FAILURE(unset.Red(), "invalid colour");
}

TEST(HarnessTest, AWaitThatTimesOutNamesWhatItAwaited) {
  // The condition can never hold, so the wait must run out its 50 ms.
  const testing::AssertionResult result = WaitFor(
      "the moon", [] { return false; }, 50ms);
  EXPECT_FALSE(result);
  EXPECT_STREQ(result.message(), "waited 50 ms for the moon in vain");
  EXPECT_TRUE(WaitFor(
      "something already true", [] { return true; }, 50ms));
}

}  // namespace
