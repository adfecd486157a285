/*
 * Drives a wizard run for a test and compares the log, rows and packages it leaves. In the prepare
 * phase SetUp runs the preparation and skips the test body. Otherwise the body calls StartRun
 * first, because it creates the run that RunToEnd, RunUntil and Shot use. A fatal assertion in
 * these helpers leaves only the helper, so a caller has to check for failure before it goes on.
 */
#include "e2e/whole_run_fixture.h"

#include <algorithm>
#include <filesystem>

#include "e2e/test_machine.h"
#include "harness/sandbox_files.h"
#include "harness/wait.h"
#include "system/process/child_process.h"

namespace qvtest {

namespace fs = std::filesystem;

void ExpectLogInOrder(const std::string& log, const std::vector<std::string>& fragments) {
  size_t at = 0;
  for (const std::string& fragment : fragments) {
    const size_t found = log.find(fragment, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << fragment << "\nin the log:\n" << log;
    // The next search begins after this match, so fragments may not overlap: "ab" then "b" fails
    // on the log "ab".
    at = found + fragment.size();
  }
}

void WholeRunTest::SetUp() {
  if (Env("QV_SANDBOX_PHASE") != "prepare") return;
  if (const std::function<void()> prepare = Preparation()) prepare();
  GTEST_SKIP() << "the machine is prepared";
}

void WholeRunTest::TearDown() {
  // The run goes first, so that the wait also covers commands abandoned while it is destroyed.
  // After a skipped SetUp the pointer is null and the reset does nothing.
  run.reset();
  // As the wizard's exit does: commands still running are waited for.
  ChildProcess::WaitForAbandoned();
}

void WholeRunTest::StartRun(BrowserOption browser) {
  // Must precede the first Shot, whose picture has the same prefix and would be removed too.
  RemoveOldShots();
  run = std::make_unique<WholeRun>();
  Shot("start");
  run->Start("Ivan Petrov", "ivan@example.org", browser);
}

void WholeRunTest::RunToEnd() {
  for (;;) {
    // The run also settles when it stops for confirmation, so each confirmation needs another
    // wait.
    ASSERT_TRUE(run->WaitUntilSettled([this](Stage stage) { Shot(StageName(stage)); }));
    if (!run->AwaitsConfirmation()) break;
    Shot("confirmation");
    run->Confirm();
  }
  Shot("end");
}

void WholeRunTest::RunUntil(Stage stage) {
  ASSERT_TRUE(WaitFor(
      "the stage to close in",
      [&] {
        // A download stage counts only once the bar has moved above 0.
        const bool downloading = stage == Stage::CspDownload || stage == Stage::BrowserDownload;
        return run->Controller().GetCurrentStage() == stage &&
               (!downloading || run->Window().ProgressBar()->GetValue() > 0);
      },
      60s))
      << "stage " << static_cast<int>(run->Controller().GetCurrentStage());
}

std::string WholeRunTest::ShotPrefix() {
  std::string name = std::string("e2e-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-";
  // A parameterised test's name holds a slash, which would act as a directory separator: "Runs/a"
  // becomes "Runs-a".
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

void WholeRunTest::Shot(const std::string& moment) {
  run->Screenshot(ShotPrefix() + std::to_string(++shots_) + "-" + moment);
}

void WholeRunTest::RemoveOldShots() {
  const std::string directory = Env("QV_ARTIFACTS_DIR");
  if (directory.empty() || !fs::exists(directory)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind(ShotPrefix(), 0) == 0) fs::remove(entry.path());
  }
}

std::string WholeRunTest::StageName(Stage stage) {
  // Indexed by the enumerator's number, so the order here must follow Stage.
  static const char* const names[] = {"initial",          "csp-download",    "integrity-check", "csp-install",
                                      "browser-download", "browser-install", "plugin-test"};
  return names[static_cast<int>(stage)];
}

std::string WholeRunTest::RunAndExpect(BrowserOption browser, const std::vector<std::string>& fragments,
                                       const Rows& rows) {
  StartRun(browser);
  RunToEnd();
  if (HasFatalFailure()) return "";
  const std::string log = run->Window().ColouredLog();
  ExpectLogInOrder(log, fragments);
  EXPECT_EQ(run->Window().RowStates(), rows) << log;
  return log;
}

void WholeRunTest::ExpectCspInstalled() {
  for (const char* package : demo::kCspPackages) EXPECT_EQ(PackageVersion(package), kVersion) << package;
  EXPECT_EQ(ReadFile(demo::kReleaseFile), "Quenvar CSP " + kVersion + "\n");
}

}  // namespace qvtest
