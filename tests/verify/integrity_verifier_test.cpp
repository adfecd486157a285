// The integrity check with a fake qvverify that records how it was started
// and answers as each case needs.
#include <gtest/gtest.h>

#include "core/worker_fixture.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "verify/integrity_verifier.h"

using namespace qvtest;

namespace {

const std::string kUtilityDir = "/opt/qvcsp/bin/amd64/";

std::string Record() { return ScratchPath("qvverify-record"); }
std::string ArchiveDir() { return ScratchPath("Загрузки"); }

// A qvverify that writes its working directory and arguments, one a line,
// then does `behaviour`.
void InstallUtility(const std::string& behaviour) {
  WriteFile(kUtilityDir + "qvverify",
            "#!/bin/bash\n{ pwd; printf '%s\\n' \"$@\"; } > '" + Record() + "'\n" + behaviour + "\n", true);
}

class VerifierTest : public WorkerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InSandbox());
    RemoveFile(Record());
    RemoveFile(ScratchPath("pwned"));
    WriteFile(ArchiveDir() + "/qvcsp 5.0.tgz", "archive");
    WorkerFixture::SetUp();
    verifier_ = std::make_unique<IntegrityVerifier>(model, "qvverify");
  }
  void TearDown() override {
    verifier_.reset();
    WorkerFixture::TearDown();
  }

  // Runs one check and waits for its verdict (or the launch failure).
  std::vector<std::string> Verify(const std::string& command) {
    const size_t before = model->reports.size();
    verifier_->VerifyDistr(kUtilityDir, wxString::FromUTF8(ArchiveDir() + "/qvcsp 5.0.tgz"),
                           wxString::FromUTF8(command));
    WaitFor("the verifier's outcome after its running report", [&] {
      return model->reports.size() > before &&
             (model->reports.back() != "IntegrityStatus(Running)" || model->reports.size() > before + 1);
    });
    return std::vector<std::string>(model->reports.begin() + before, model->reports.end());
  }

  std::unique_ptr<IntegrityVerifier> verifier_;
};

const std::string kRunning = "IntegrityStatus(Running)";
const std::string kPassed = "IntegrityStatus(Passed)";
const std::string kFailed = "IntegrityStatus(Failed)";
const std::string kLaunchFailed = "IntegrityStatus(LaunchFailed)";

struct ExitCase {
  const char* name;
  const char* behaviour;
  std::string verdict;
};

class VerifierExitTest : public VerifierTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VerifierExitTest, VerdictFollowsTheExitCode) {
  InstallUtility(GetParam().behaviour);
  EXPECT_EQ(Verify("qvverify -check \"qvcsp 5.0.tgz\""), (std::vector<std::string>{kRunning, GetParam().verdict}));
  EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\n-check\nqvcsp 5.0.tgz\n");
}

const ExitCase kExits[] = {
    {"ZeroWithErrorOutput", "echo 'warning: old format' >&2; exit 0", kPassed},
    {"One", "exit 1", kFailed},
    {"Two", "echo mismatch; exit 2", kFailed},
    {"TwoHundredFiftyFive", "exit 255", kFailed},
    {"KilledBySignal", "kill -TERM $$", kFailed},
    {"TenMebibytesOfOutput", "head -c 10485760 /dev/zero | tr '\\0' 'x'; echo; exit 0", kPassed},
};

INSTANTIATE_TEST_SUITE_P(Exits, VerifierExitTest, ::testing::ValuesIn(kExits),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

struct CommandCase {
  const char* name;
  std::string command;
  bool started;
  std::string arguments;  // one a line, as the utility received them
};

class VerifierCommandTest : public VerifierTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(VerifierCommandTest, OnlyTheUtilityEverRuns) {
  const CommandCase& c = GetParam();
  InstallUtility("exit 0");
  WriteFile(kUtilityDir + "other", "#!/bin/sh\ntouch '" + ScratchPath("pwned") + "'\n", true);
  const std::vector<std::string> reports = Verify(c.command);
  if (!c.started) {
    EXPECT_EQ(reports, std::vector<std::string>{kLaunchFailed});
    PumpFor(200ms);
    EXPECT_FALSE(Exists(Record()));
  } else {
    EXPECT_EQ(reports, (std::vector<std::string>{kRunning, kPassed}));
    EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\n" + c.arguments);
  }
  EXPECT_FALSE(Exists(ScratchPath("pwned")));
}

const CommandCase kCommands[] = {
    {"DotComponentAccepted", "./qvverify -check a", true, "-check\na\n"},
    {"DotDotOutOfTheDirectory", "../../../../bin/sh -c 'touch pwned'", false, ""},
    {"DotDotBackInIsTheUtility", "../amd64/qvverify x", true, "x\n"},
    {"OtherFileInTheDirectory", "other -check a", false, ""},
    {"AbsolutePath", "/bin/sh -c id", false, ""},
    {"Empty", "", false, ""},
    {"OnlyBlanks", "   ", false, ""},
    {"ShellMetacharactersAreArguments", "qvverify $(touch pwned) ; rm -rf / | cat && `id` > out",
     true, "$(touch\npwned)\n;\nrm\n-rf\n/\n|\ncat\n&&\n`id`\n>\nout\n"},
    {"QuotesGroupWords", "qvverify 'a b' \"c 'd'\" e\\ f", true, "a b\nc 'd'\ne f\n"},
    {"VeryLongArgument", "qvverify " + std::string(100000, 'a'), true, std::string(100000, 'a') + "\n"},
};

INSTANTIATE_TEST_SUITE_P(Commands, VerifierCommandTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(VerifierTest, TwoRunsInARowReportEachTheirOwnOutcome) {
  InstallUtility("exit 3");
  EXPECT_EQ(Verify("qvverify first"), (std::vector<std::string>{kRunning, kFailed}));
  InstallUtility("exit 0");
  EXPECT_EQ(Verify("qvverify second"), (std::vector<std::string>{kRunning, kPassed}));
  EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\nsecond\n");
}

}  // namespace
