#pragma once
#include <cstdint>

// Where the wizard stands. Stages are passed through in ascending order;
// the two browser stages are skipped when no browser is chosen.
enum class Stage : std::int32_t {
  Initial = 0,
  CspDownload = 1,
  IntegrityCheck = 2,
  CspInstall = 3,
  BrowserDownload = 4,
  BrowserInstall = 5,
  PluginTest = 6,
};

// The state of one stage as the view shows it, and the outcome of a step.
enum class StageState : std::int32_t {
  Pending = 0,
  InProgress = 1,
  Succeeded = 2,
  Failed = 3,
};

// The user's browser choice, in the order of the window's radio items.
enum class BrowserOption : std::int32_t {
  Nothing = 0,
  Yandex = 1,
  Falkett = 2,
};

enum class IntegrityStatus : std::int32_t {
  NotChecked = 0,
  LaunchFailed = 1,
  Running = 2,
  Passed = 3,
  Failed = 4,
};

// The value 1 is deliberately unused.
enum class InstallStatus : std::int32_t {
  NoResult = 0,
  Succeeded = 2,
  Failed = 3,
  SourceNotFound = 4,
  TmpDirFailed = 5,
  SameOrNewerInstalled = 6,
  AlreadyInstalled = 7,
};

// Progress value passed with a stage display when the amount is unknown:
// the progress bar pulses.
constexpr double kProgressUnknown = -1.0;
