/*
 * Runs real commands through RunBounded and checks what comes back: whether the child started,
 * whether it exited by itself, its exit code and the tail of its output. A table of shell scripts
 * covers normal ends, discarded or merged errors, and children stopped at the two-second limit.
 * Separate tests cover a command that cannot start, argument passing, directory and environment,
 * and inherited descriptors.
 */
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "system/process/bounded_run.h"
#include "harness/case_name.h"

namespace {

using namespace std::chrono_literals;

struct RunCase {
  const char* name;
  const char* script;
  ChildErrors errors;
  // Limit in bytes, counted from the end of the output.
  size_t keep;
  bool exited;
  int exitCode;  // when exited
  const char* output;
};

class BoundedRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(BoundedRunTest, KeepsTheEndOfTheOutputAndTheOutcome) {
  const RunCase& c = GetParam();
  // The two-second limit is far below the 600-second sleeps in the table, so those rows return
  // only if the child is stopped.
  const ChildResult run = RunBounded({"/bin/sh", "-c", c.script}, 2s, c.keep, c.errors);
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exited, c.exited);
  // A stopped child has no exit code of its own to compare.
  if (c.exited) {
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
  EXPECT_EQ(run.output, c.output);
}

// In OnlyTheEndIsKept, nine bytes hold "100000" with its newline (seven) and the last digit of
// 99999 with its newline (two). The rows that sleep keep what was printed before the stop; neither
// the shell's own exit nor a closed output counts as finished while a process lives on.
const RunCase kRuns[] = {
    {"Succeeds", "echo one; echo two", ChildErrors::Discard, 100, true, 0, "one\ntwo\n"},
    {"ErrorsDiscarded", "echo out; echo err >&2; exit 3", ChildErrors::Discard, 100, true, 3, "out\n"},
    {"ErrorsKept", "echo out; echo err >&2", ChildErrors::WithOutput, 100, true, 0, "out\nerr\n"},
    {"OnlyTheEndIsKept", "seq 1 100000", ChildErrors::Discard, 9, true, 0, "9\n100000\n"},
    // A question is answered by the end of input, not by waiting.
    {"InputIsClosed", "read -r answer; echo \"[$answer] $?\"", ChildErrors::Discard, 100, true, 0, "[] 1\n"},
    {"HungIsStopped", "echo started; sleep 600", ChildErrors::Discard, 100, false, 0, "started\n"},
    {"HelperKeepingTheOutputIsStoppedToo", "echo started; (sleep 600) & exit 0", ChildErrors::Discard, 100, false,
     0, "started\n"},
    {"ClosedOutputButStaysOn", "echo said; exec >&-; sleep 600", ChildErrors::Discard, 100, false, 0, "said\n"},
};

INSTANTIATE_TEST_SUITE_P(Children, BoundedRunTest, ::testing::ValuesIn(kRuns),
                         CaseName());

TEST(BoundedRunStartTest, MissingProgramIsNotStarted) {
  const ChildResult run = RunBounded({"/nonexistent/program"}, 2s, 100);
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.Succeeded());
  // An empty command is reported as not started too.
  EXPECT_FALSE(RunBounded({}, 2s, 100).started);
}

TEST(BoundedRunStartTest, ProgramIsLookedUpInPathAndArgumentsArriveAsTheyAre) {
  // printf repeats its format for each argument, so the brackets show where every argument begins
  // and ends. No shell stands between, so $HOME and the quote stay literal.
  const ChildResult run = RunBounded({"printf", "[%s]", "a b", "$HOME", "'; echo x"}, 2s, 100);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.output, "[a b][$HOME]['; echo x]");
}

TEST(BoundedRunStartTest, WorkingDirectoryAndEnvironmentAreTheCommands) {
  // Both variables are set in the test's own environment, so the child shows which is inherited
  // and which is taken away. "unset" is printed only if QV_REMOVED is truly missing, not merely
  // empty.
  setenv("QV_KEPT", "kept", 1);
  setenv("QV_REMOVED", "there", 1);
  const ChildResult run =
      RunBounded(ChildCommand{"/bin/sh", "-c", "pwd; echo \"$QV_KEPT|$QV_ADDED|${QV_REMOVED-unset}\""}
                     .In("/proc")
                     .Set("QV_ADDED", "a b")
                     .Unset("QV_REMOVED"),
                 2s, 100);
  unsetenv("QV_KEPT");
  unsetenv("QV_REMOVED");
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.output, "/proc\nkept|a b|unset\n");
}

// The toolkit opens its pipes without close-on-exec; a probe must not hold
// them, or whoever waits for their end waits for the probe too.
TEST(BoundedRunStartTest, TheChildHoldsNoneOfTheCallersDescriptors) {
  std::array<int, 2> inherited{};
  ASSERT_EQ(pipe(inherited.data()), 0);
  char target[64] = {};
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(inherited[0])).c_str(), target, sizeof target - 1), 0);
  // The descriptors stay open during the run, so they could be inherited. The large limit keeps
  // the start of the listing from being cut off, which could hide a match.
  const ChildResult run = RunBounded({"/bin/sh", "-c", "ls -l /proc/self/fd/"}, 2s, 65536);
  close(inherited[0]);
  close(inherited[1]);
  ASSERT_TRUE(run.Succeeded());
  EXPECT_EQ(run.output.find(target), std::string::npos) << run.output;
}

}  // namespace
