#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/master_enums.h"
#include "harness/main_window_probe.h"

// The whole runs' cases of e2e/whole_runs.json that run in process, with
// their texts filled in and their set-up steps as one function.
namespace qvtest {

struct RunCase {
  // When the user closes a run, as to the partial integrity check: while it
  // is not asked for, when asked instead of confirming, or after confirming.
  enum class Confirmation { Unasked, Asked, Confirmed };

  std::string name;
  std::function<void()> prepare;
  BrowserOption browser = BrowserOption::Nothing;
  std::vector<std::string> log;
  Rows rows;
  // A text of the installation details; empty: none are offered.
  std::string details;
  bool cspInstalled = false;
  // The browser package to look at after the run, if any, and its version
  // then (empty: not installed).
  std::string browserPackage;
  std::string browserVersion;
  // What the demo browser recorded of the plug-in test page, or empty.
  std::string visit;
  bool dismissingAgent = false;
  Stage closeAt = Stage::Initial;
  Confirmation confirmation = Confirmation::Unasked;
  // What the downloads directory holds once a closed run's window has gone.
  std::vector<std::string> downloads;
};

void PrintTo(const RunCase& c, std::ostream* out);

// The cases that end as `ends` says: "complete", "failed" or "closed".
std::vector<RunCase> WholeRunCases(const std::string& ends);

}  // namespace qvtest
