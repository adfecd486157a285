#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/whole_run.h"

namespace qvtest {

// Every fragment appears in the log, in this order.
void ExpectLogInOrder(const std::string& log, const std::vector<std::string>& fragments);

// A whole run in the sandbox. The sandbox runs each test first as root to
// set the machine up (Preparation), then as the user for the run itself;
// each stage the run enters is photographed.
class WholeRunTest : public ::testing::Test {
 protected:
  // What the machine holds before the run.
  virtual std::function<void()> Preparation() const { return {}; }

  void SetUp() override;
  void TearDown() override;

  // Starts the wizard, then a run with a browser choice.
  void StartRun(BrowserOption browser);
  // Runs to the end, confirming the partial integrity check when asked.
  void RunToEnd();
  // Waits until the run is in a stage (and its download under way).
  void RunUntil(Stage stage);
  void Shot(const std::string& moment);
  // Runs with a browser choice to the end and checks the log and the stage
  // indicators; returns the log.
  std::string RunAndExpect(BrowserOption browser, const std::vector<std::string>& fragments, const Rows& rows);
  void ExpectCspInstalled();

  std::unique_ptr<WholeRun> run;

 private:
  // The pictures of this test are named after it: "e2e-TEST-N-MOMENT".
  static std::string ShotPrefix();
  // Pictures of an earlier run of this test would mix with this one's.
  static void RemoveOldShots();
  static std::string StageName(Stage stage);

  int shots_ = 0;
};

// A whole run of a table's case, whose `prepare` sets the machine up.
template <class Case>
class CaseRunTest : public WholeRunTest, public ::testing::WithParamInterface<Case> {
 protected:
  std::function<void()> Preparation() const override { return this->GetParam().prepare; }
};

}  // namespace qvtest
