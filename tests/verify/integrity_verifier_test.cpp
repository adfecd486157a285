// The integrity check with a fake qvverify that records how it was started
// and answers as each case needs.
#include <sys/types.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/worker_fixture.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "system/process/child_process.h"
#include "verify/integrity_verifier.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

// The slash at the end matters: the tests add a file name straight onto this string, and the same
// string goes to VerifyDistr. The command cases count its four levels, so moving the directory
// means changing their "../" words as well.
const std::string kUtilityDir = "/opt/qvcsp/bin/amd64/";

std::string Record() { return ScratchPath("qvverify-record"); }
// Holds both the blank and the non-ASCII letters to account together with the archive names: the
// directory reaches the verifier through UTF-8 conversion and must come back unchanged from the
// utility's pwd.
std::string ArchiveDir() { return ScratchPath("Загрузки"); }

// A qvverify that writes its working directory and arguments, one a line,
// then does `behaviour`.
void InstallUtility(const std::string& behaviour) {
  // The quoted "$@" keeps a word with blanks on one line, so "qvcsp 5.0.tgz" is recorded whole.
  // The single ">" empties the record at each start, so it describes the last run only, and the
  // braces close it before `behaviour` runs, which keeps that output out of it.
  WriteFile(kUtilityDir + "qvverify",
            "#!/bin/bash\n{ pwd; printf '%s\\n' \"$@\"; } > '" + Record() + "'\n" + behaviour + "\n", true);
}

// Each test gets its own verifier, which reports to the fixture's model. A test installs a fake
// utility first, then runs a command through Verify and compares the reports with the record that
// the utility left.
class VerifierTest : public WorkerFixture {
 protected:
  void SetUp() override {
    // Has to come first, because the tests write executables below /opt. A fatal failure here
    // leaves SetUp, and the test body is then not run.
    ASSERT_TRUE(InSandbox());
    // A record left by an earlier case would look like a start in the cases that expect none.
    RemoveFile(Record());
    RemoveFile(ScratchPath("pwned"));
    // The blank in this name makes the quoting in the commands count. The second archive is the
    // neighbour that the OlderArchiveBeside case tries to name.
    WriteFile(ArchiveDir() + "/qvcsp 5.0.tgz", "archive");
    WriteFile(ArchiveDir() + "/qvcsp-4.0.tgz", "an older archive");
    WorkerFixture::SetUp();
    verifier_ = std::make_unique<IntegrityVerifier>(model, "qvverify");
  }
  void TearDown() override {
    // The verifier holds on to the model it was built with, so it goes before the base fixture is
    // torn down.
    verifier_.reset();
    WorkerFixture::TearDown();
  }

  // Runs one check and waits for its verdict (or the launch failure).
  std::vector<std::string> Verify(const std::string& command) {
    // Reports pile up over a test, so the count taken before the start separates this run's
    // reports from those of earlier runs.
    const size_t before = model->reports.size();
    verifier_->VerifyDistr(kUtilityDir, wxString::FromUTF8(ArchiveDir() + "/qvcsp 5.0.tgz"),
                           wxString::FromUTF8(command));
    // A lone LaunchFailed ends the wait at once, as the last report is not Running. A lone Running
    // does not: it takes a second new report. The wait's result is not checked here, since reports
    // cut short fail the caller's comparison anyway.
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

// Gives 0 while the file reads as empty, which can happen for a moment because the shell creates
// the file before echo writes the number.
pid_t HelperPid() {
  const std::string text = ReadFile(ScratchPath("qvverify-pid"));
  return text.empty() ? 0 : std::stoi(text);
}

// Whether a process runs; one that has ended but is not yet reaped does not.
bool IsRunning(pid_t pid) {
  // The command name stands in brackets and may itself hold blanks or a ")", so the search is for
  // the last bracket. In "123 (sleep) S 1" that is index 10, and the state letter is at 12. Empty
  // text, as for a process that is gone, counts as not running.
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
}

const std::string kRunning = "IntegrityStatus(Running)";
const std::string kPassed = "IntegrityStatus(Passed)";
const std::string kFailed = "IntegrityStatus(Failed)";
const std::string kLaunchFailed = "IntegrityStatus(LaunchFailed)";

// `behaviour` is the shell text that InstallUtility appends to the script, and `verdict` is the
// report expected after Running.
struct ExitCase {
  const char* name;
  const char* behaviour;
  std::string verdict;
};

class VerifierExitTest : public VerifierTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VerifierExitTest, VerdictFollowsTheExitCode) {
  InstallUtility(GetParam().behaviour);
  EXPECT_EQ(Verify("qvverify -check \"qvcsp 5.0.tgz\""), (std::vector<std::string>{kRunning, GetParam().verdict}));
  // The first line shows that the utility ran in the archive's directory, and the last that the
  // quotes in the command grouped the words and were then dropped.
  EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\n-check\nqvcsp 5.0.tgz\n");
}

// Only exit code 0 passes, whatever was printed: a warning does not fail the check, and death by a
// signal, which leaves no exit code, does. The ten mebibytes (10 × 1024 × 1024 bytes) are far more
// than a Linux pipe holds by default, so a utility whose piped output nobody read would block and
// never give a verdict.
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

// When `started` is false, `arguments` is not looked at. A case without `cited` expects an empty
// failure text, which also holds for commands refused because of the program they name.
struct CommandCase {
  const char* name;
  std::string command;
  bool started;
  std::string arguments;  // one a line, as the utility received them
  // Refused for its arguments, which the failure cites: the word that may
  // name another file, or all of them when they do not name the archive
  // once; and the rule's text that it begins with.
  std::optional<std::string> cited = std::nullopt;
  const char* refusal = "";
};

// The three texts are compared letter for letter with the cited word added at the end, so the
// blank after each colon is part of the match.
constexpr char kNamesAPath[] =
    "The verification command names a file other than the downloaded archive, so it was not run: ";
constexpr char kReservedForm[] =
    "The verification command holds a word that may stand for another file (standard input, a file of words, a "
    "home or parent folder, an escaped or hidden name), so it was not run: ";
constexpr char kNotOnce[] = "The verification command does not name the downloaded archive exactly once, so it was "
                            "not run: ";

class VerifierCommandTest : public VerifierTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(VerifierCommandTest, OnlyTheUtilityEverRuns) {
  const CommandCase& c = GetParam();
  InstallUtility("exit 0");
  // A second executable in the utility's own directory: being there must not be enough to be run,
  // and the file it would create shows if it was.
  WriteFile(kUtilityDir + "other", "#!/bin/sh\ntouch '" + ScratchPath("pwned") + "'\n", true);
  const std::vector<std::string> reports = Verify(c.command);
  EXPECT_EQ(verifier_->GetFailureText().utf8_string(),
            c.cited ? c.refusal + *c.cited : "");
  if (!c.started) {
    // A refusal is the only report: Running must not come before it.
    EXPECT_EQ(reports, std::vector<std::string>{kLaunchFailed});
    // Gives a utility that was started in spite of the report time to write its record before its
    // absence is checked.
    PumpFor(200ms);
    EXPECT_FALSE(Exists(Record()));
  } else {
    EXPECT_EQ(reports, (std::vector<std::string>{kRunning, kPassed}));
    EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\n" + c.arguments);
  }
  EXPECT_FALSE(Exists(ScratchPath("pwned")));
}

// Program paths are resolved from the utility's directory: "../amd64/qvverify" leads back to the
// utility and is accepted, while "../../../../bin/sh" climbs to the root and reaches /bin/sh. No
// shell reads the command, so "$(touch pwned)" arrives as the two words "$(touch" and "pwned)".
// The NUL is added as a separate character because a literal would be cut there, and the failure
// text must spell it, like the direction override, in visible form.
const CommandCase kCommands[] = {
    {"DotComponentAccepted", "./qvverify -check 'qvcsp 5.0.tgz'", true, "-check\nqvcsp 5.0.tgz\n"},
    {"DotDotOutOfTheDirectory", "../../../../bin/sh -c 'touch pwned'", false, ""},
    {"DotDotBackInIsTheUtility", "../amd64/qvverify 'qvcsp 5.0.tgz'", true, "qvcsp 5.0.tgz\n"},
    {"OtherFileInTheDirectory", "other -check a", false, ""},
    {"AbsolutePath", "/bin/sh -c id", false, ""},
    {"Empty", "", false, ""},
    {"OnlyBlanks", "   ", false, ""},
    {"ShellMetacharactersAreArguments", "qvverify $(touch pwned) ; rm -rf * | cat && `id` > out 'qvcsp 5.0.tgz'",
     true, "$(touch\npwned)\n;\nrm\n-rf\n*\n|\ncat\n&&\n`id`\n>\nout\nqvcsp 5.0.tgz\n"},
    {"QuotesGroupWords", "qvverify 'a b' \"c 'd'\" e\\ f qvcsp\\ 5.0.tgz", true, "a b\nc 'd'\ne f\nqvcsp 5.0.tgz\n"},
    {"VeryLongArgument", "qvverify " + std::string(100000, 'a') + " 'qvcsp 5.0.tgz'", true,
     std::string(100000, 'a') + "\nqvcsp 5.0.tgz\n"},
    // The check sees nothing but the download in its own directory: an
    // older archive beside it, or any other file, is never what it checks.
    {"ParentDirectory", "qvverify -sha256 0a1b ../qvcsp-5.0.tgz 'qvcsp 5.0.tgz'", false, "", "../qvcsp-5.0.tgz", kReservedForm},
    {"ParentInsideAPath", "qvverify -check sub/../../qvcsp.tgz 'qvcsp 5.0.tgz'", false, "", "sub/../../qvcsp.tgz", kReservedForm},
    {"ParentAfterAnEquals", "qvverify --dir=.. -check 'qvcsp 5.0.tgz'", false, "", "--dir=..", kReservedForm},
    {"AbsolutePathOfAFile", "qvverify -check /etc/passwd 'qvcsp 5.0.tgz'", false, "", "/etc/passwd", kNamesAPath},
    {"AbsolutePathAfterAnEquals", "qvverify --file=/etc/passwd 'qvcsp 5.0.tgz'", false, "", "--file=/etc/passwd", kNamesAPath},
    {"AbsolutePathOfADirectory", "qvverify -dir /tmp -check 'qvcsp 5.0.tgz'", false, "", "/tmp", kNamesAPath},
    {"ParentAttachedToAnOption", "qvverify -f.. -check 'qvcsp 5.0.tgz'", false, "", "-f..", kReservedForm},
    {"AbsolutePathAttachedToAnOption", "qvverify -f/etc/passwd 'qvcsp 5.0.tgz'", false, "", "-f/etc/passwd", kNamesAPath},
    {"FileAddress", "qvverify file:///etc/passwd 'qvcsp 5.0.tgz'", false, "", "file:///etc/passwd", kNamesAPath},
    // A file that an option could make is refused before it is there.
    {"AbsolutePathNotYetThere", "qvverify -out /tmp/qvverify-made-this 'qvcsp 5.0.tgz'", false, "",
     "/tmp/qvverify-made-this", kNamesAPath},
    {"StandardInput", "qvverify -check - 'qvcsp 5.0.tgz'", false, "", "-", kReservedForm},
    {"ParentInAList", "qvverify --dir=..,x 'qvcsp 5.0.tgz'", false, "", "--dir=..,x", kReservedForm},
    {"ParentBeforeASemicolon", "qvverify ..;x 'qvcsp 5.0.tgz'", false, "", "..;x", kReservedForm},
    {"DotsInsideAName", "qvverify -check qvcsp..5.0.tgz 'qvcsp 5.0.tgz'", false, "", "qvcsp..5.0.tgz", kReservedForm},
    {"HomeDirectory", "qvverify ~/x 'qvcsp 5.0.tgz'", false, "", "~/x", kReservedForm},
    {"FileOfMoreWords", "qvverify @file 'qvcsp 5.0.tgz'", false, "", "@file", kReservedForm},
    {"EncodedParent", "qvverify %2e%2e/x 'qvcsp 5.0.tgz'", false, "", "%2e%2e/x", kReservedForm},
    // The child would see the word cut at the NUL.
    {"Nul", std::string("qvverify -sha256 0a1b") + '\0' + "x 'qvcsp 5.0.tgz'", false, "", "0a1b\\x00x", kReservedForm},
    {"RightToLeftOverride", "qvverify -check 'qvcsp 5.0\u202Egzt.tgz' 'qvcsp 5.0.tgz'", false, "",
     "qvcsp 5.0\\u202Egzt.tgz", kReservedForm},
    {"OlderArchiveBeside", "qvverify -check qvcsp-4.0.tgz 'qvcsp 5.0.tgz'", false, "", "qvcsp-4.0.tgz", kNamesAPath},
    {"ArchiveAfterAnEquals", "qvverify --file='qvcsp 5.0.tgz'", false, "", "--file=qvcsp 5.0.tgz", kNamesAPath},
    {"ArchiveUnderAnotherSpelling", "qvverify -check './qvcsp 5.0.tgz'", false, "", "./qvcsp 5.0.tgz", kNamesAPath},
    {"ArchiveTwice", "qvverify 'qvcsp 5.0.tgz' 'qvcsp 5.0.tgz'", false, "", "qvcsp 5.0.tgz qvcsp 5.0.tgz", kNotOnce},
    {"ArchiveNotNamed", "qvverify -check a", false, "", "-check a", kNotOnce},
    // A base64 digest may hold and even begin with "/", and ends in "=".
    {"Base64Digest", "qvverify -sha256 /Zm9v+YmFy/YmF6== 'qvcsp 5.0.tgz'", true,
     "-sha256\n/Zm9v+YmFy/YmF6==\nqvcsp 5.0.tgz\n"},
    {"Base64DigestAfterAnEquals", "qvverify --sha256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU= 'qvcsp 5.0.tgz'",
     true, "--sha256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\nqvcsp 5.0.tgz\n"},
};

INSTANTIATE_TEST_SUITE_P(Commands, VerifierCommandTest, ::testing::ValuesIn(kCommands),
                         CaseName());

TEST_F(VerifierTest, ACheckThatRunsPastItsDeadlineIsStoppedAndFails) {
  RemoveFile(ScratchPath("qvverify-pid"));
  // The subshell writes $BASHPID, its own pid, where $$ would give the script's; exec then keeps
  // that pid for sleep. The script waits, so both processes are alive when the deadline comes.
  InstallUtility(kHelperStart);
  verifier_->SetDeadline(1s);
  EXPECT_EQ(Verify("qvverify -check 'qvcsp 5.0.tgz'"), (std::vector<std::string>{kRunning, kFailed}));
  EXPECT_EQ(verifier_->GetFailureText().utf8_string(),
            "The integrity check did not finish within 1 seconds and was stopped.");
  // The helper would sleep for 60 seconds, so its end within 5 shows that the stop reached the
  // utility's child and not just the utility.
  EXPECT_TRUE(WaitFor("the stopped check's helper to be gone", [&] { return !IsRunning(HelperPid()); }, 5s));
}

// The wizard waits on its way out only for what runs as root: a check that
// still runs when the window closes is stopped with what it started.
TEST_F(VerifierTest, ACheckStillRunningIsStoppedWhenTheVerifierGoes) {
  RemoveFile(ScratchPath("qvverify-pid"));
  InstallUtility(kHelperStart);
  const size_t before = model->reports.size();
  verifier_->VerifyDistr(kUtilityDir, wxString::FromUTF8(ArchiveDir() + "/qvcsp 5.0.tgz"), "qvverify -check 'qvcsp 5.0.tgz'");
  // Without this wait the verifier could go before the helper exists, and the test would prove
  // nothing about stopping it.
  ASSERT_TRUE(WaitFor("the check's helper to start", [&] { return HelperPid() != 0 && IsRunning(HelperPid()); }));
  // Destroys the verifier in the middle of a check. TearDown resets it again, which does nothing
  // on an empty pointer.
  verifier_.reset();
  EXPECT_TRUE(WaitFor("the check and its helper to be stopped", [&] { return !IsRunning(HelperPid()); }, 5s));
  ChildProcess::WaitForAbandoned();
  // Read after the waits, so that a verdict delivered during the stop would show up as a second
  // report.
  EXPECT_EQ(model->reports.size(), before + 1) << "only Running was reported";
}

// One verifier serves both runs, and the differing exit codes and first arguments would expose a
// verdict or a command carried over from the first.
TEST_F(VerifierTest, TwoRunsInARowReportEachTheirOwnOutcome) {
  InstallUtility("exit 3");
  EXPECT_EQ(Verify("qvverify first 'qvcsp 5.0.tgz'"), (std::vector<std::string>{kRunning, kFailed}));
  InstallUtility("exit 0");
  EXPECT_EQ(Verify("qvverify second 'qvcsp 5.0.tgz'"), (std::vector<std::string>{kRunning, kPassed}));
  EXPECT_EQ(ReadFile(Record()), ArchiveDir() + "\nsecond\nqvcsp 5.0.tgz\n");
}

}  // namespace
