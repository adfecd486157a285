// One result type: the same command leaves the same result whether it runs
// asynchronously on the event loop or bounded on the calling thread.
#include <csignal>

#include <gtest/gtest.h>

#include "harness/case_name.h"
#include "harness/wait.h"
#include "system/process/bounded_run.h"
#include "system/process/child_process.h"
#include "system/process/owned_child.h"

using namespace qvtest;

namespace {

struct SameResultCase {
  const char* name;
  const char* script;
  int exitCode;
  const char* text;
};

class SameResultTest : public ::testing::TestWithParam<SameResultCase> {};

TEST_P(SameResultTest, AsynchronousAndBoundedRunsAgree) {
  const SameResultCase& c = GetParam();
  const ChildCommand command{"/bin/sh", "-c", c.script};
  // Nobody is told of its end: the test waits for it and reads the result.
  OwnedChild owned(nullptr);
  ASSERT_TRUE(owned.Renew().Start(command));
  ASSERT_TRUE(WaitFor("the child to end", [&] { return !owned.IsRunning(); }, 10s));
  const ChildResult bounded = RunBounded(command, 10s, 4096, ChildErrors::WithOutput);
  for (const ChildResult& result : {owned.Get()->Result(), bounded}) {
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.Succeeded(), c.exitCode == 0);
    EXPECT_EQ(result.OutputText(), c.text);
  }
}

const SameResultCase kSameResults[] = {
    {"Succeeds", "echo out; echo err >&2", 0, "out\nerr\n"},
    {"FailsWithItsCode", "printf 'no end of line'; exit 3", 3, "no end of line\n"},
    {"ExitCode255ReadsAsMinusOne", "exit 255", -1, ""},
    {"EndedBySignal", "kill -TERM $$", -SIGTERM, ""},
};

INSTANTIATE_TEST_SUITE_P(Children, SameResultTest, ::testing::ValuesIn(kSameResults), CaseName());

}  // namespace
