// The integrity check with a fake qvverify that records how it was started
// and answers as each case needs.
#include <sys/types.h>

#include <string>

#include <gtest/gtest.h>

#include "core/worker_fixture.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "system/child_process.h"
#include "verify/integrity_verifier.h"
#include "harness/case_name.h"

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

// The pid of a helper that the fake utility starts, once it has started.
const std::string kHelperStart = "(echo $BASHPID > '" + ScratchPath("qvverify-pid") + "'; exec sleep 60) & wait";

pid_t HelperPid() {
  const std::string text = ReadFile(ScratchPath("qvverify-pid"));
  return text.empty() ? 0 : std::stoi(text);
}

// Whether a process runs; one that has ended but is not yet reaped does not.
bool IsRunning(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
}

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
                         CaseName());

struct CommandCase {
  const char* name;
  std::string command;
  bool started;
  std::string arguments;  // one a line, as the utility received them
  // Refused for an argument that names a file outside the archive's
  // directory, which the failure says.
  bool outside = false;
};

class VerifierCommandTest : public VerifierTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(VerifierCommandTest, OnlyTheUtilityEverRuns) {
  const CommandCase& c = GetParam();
  InstallUtility("exit 0");
  WriteFile(kUtilityDir + "other", "#!/bin/sh\ntouch '" + ScratchPath("pwned") + "'\n", true);
  const std::vector<std::string> reports = Verify(c.command);
  const std::string failure = verifier_->GetFailureText().utf8_string();
  EXPECT_EQ(failure.rfind("The verification command names a file outside the download's folder", 0) == 0,
            c.outside)
      << failure;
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
    {"ShellMetacharactersAreArguments", "qvverify $(touch pwned) ; rm -rf ~ | cat && `id` > out",
     true, "$(touch\npwned)\n;\nrm\n-rf\n~\n|\ncat\n&&\n`id`\n>\nout\n"},
    {"QuotesGroupWords", "qvverify 'a b' \"c 'd'\" e\\ f", true, "a b\nc 'd'\ne f\n"},
    {"VeryLongArgument", "qvverify " + std::string(100000, 'a'), true, std::string(100000, 'a') + "\n"},
    // The check sees nothing but the download in its own directory: an
    // older archive beside it, or any other file, is never what it checks.
    {"ParentDirectory", "qvverify -sha256 0a1b ../qvcsp-5.0.tgz", false, "", true},
    {"ParentInsideAPath", "qvverify -check sub/../../qvcsp.tgz", false, "", true},
    {"ParentAfterAnEquals", "qvverify --dir=.. -check qvcsp.tgz", false, "", true},
    {"AbsolutePathOfAFile", "qvverify -check /etc/passwd", false, "", true},
    {"AbsolutePathAfterAnEquals", "qvverify --file=/etc/passwd", false, "", true},
    {"AbsolutePathOfADirectory", "qvverify -dir /tmp -check qvcsp.tgz", false, "", true},
    {"ParentAttachedToAnOption", "qvverify -f.. -check qvcsp.tgz", false, "", true},
    {"AbsolutePathAttachedToAnOption", "qvverify -f/etc/passwd", false, "", true},
    {"FileAddress", "qvverify file:///etc/passwd", false, "", true},
    // A file that an option could make is refused before it is there.
    {"AbsolutePathNotYetThere", "qvverify -out /tmp/qvverify-made-this", false, "", true},
    // A base64 digest may hold and even begin with "/", and ends in "=".
    {"Base64Digest", "qvverify -sha256 /Zm9v+YmFy/YmF6== qvcsp.tgz", true, "-sha256\n/Zm9v+YmFy/YmF6==\nqvcsp.tgz\n"},
    {"DotsInsideAName", "qvverify -check qvcsp..5.0.tgz", true, "-check\nqvcsp..5.0.tgz\n"},
};

INSTANTIATE_TEST_SUITE_P(Commands, VerifierCommandTest, ::testing::ValuesIn(kCommands),
                         CaseName());

TEST_F(VerifierTest, ACheckThatRunsPastItsDeadlineIsStoppedAndFails) {
  RemoveFile(ScratchPath("qvverify-pid"));
  InstallUtility(kHelperStart);
  verifier_->SetDeadline(1s);
  EXPECT_EQ(Verify("qvverify -check a"), (std::vector<std::string>{kRunning, kFailed}));
  EXPECT_EQ(verifier_->GetFailureText().utf8_string(),
            "The integrity check did not finish within 1 seconds and was stopped.");
  EXPECT_TRUE(WaitFor("the stopped check's helper to be gone", [&] { return !IsRunning(HelperPid()); }, 5s));
}

// The wizard waits on its way out only for what runs as root: a check that
// still runs when the window closes is stopped with what it started.
TEST_F(VerifierTest, ACheckStillRunningIsStoppedWhenTheVerifierGoes) {
  RemoveFile(ScratchPath("qvverify-pid"));
  InstallUtility(kHelperStart);
  const size_t before = model->reports.size();
  verifier_->VerifyDistr(kUtilityDir, wxString::FromUTF8(ArchiveDir() + "/qvcsp 5.0.tgz"), "qvverify -check a");
  ASSERT_TRUE(WaitFor("the check's helper to start", [&] { return HelperPid() != 0 && IsRunning(HelperPid()); }));
  verifier_.reset();
  EXPECT_TRUE(WaitFor("the check and its helper to be stopped", [&] { return !IsRunning(HelperPid()); }, 5s));
  ChildProcess::WaitForAbandoned();
  EXPECT_EQ(model->reports.size(), before + 1) << "only Running was reported";
}

TEST_F(VerifierTest, TwoRunsInARowReportEachTheirOwnOutcome) {
  InstallUtility("exit 3");
  EXPECT_EQ(Verify("qvverify first"), (std::vector<std::string>{kRunning, kFailed}));
  InstallUtility("exit 0");
  EXPECT_EQ(Verify("qvverify second"), (std::vector<std::string>{kRunning, kPassed}));
  EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\nsecond\n");
}

}  // namespace
