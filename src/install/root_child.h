#pragma once
#include <string>
#include <vector>

// How the programs that run as root start their children (the utility, tar,
// install.sh, the package tools): by absolute path or from a directory they
// opened, waiting for each. Each child reads nothing (its input is
// /dev/null), has the signals' defaults and a session of its own, and
// writes through a pipe of root's, which root drains whether or not the
// wizard still reads. It links none of the wizard, whose child processes
// live in src/system/process.
class RootChild {
 public:
  enum class Output {
    // Passed on to root's own output.
    Shown,
    Hidden,
    // Kept for the caller (at most 1 MiB).
    Kept,
  };
  static constexpr int kNotStarted = 127;
  struct Result {
    // The exit status, 128 and the signal's number for one that a signal
    // ended, or kNotStarted when it could not start.
    int status = kNotStarted;
    std::string output;
  };

  // Runs argv[0] with argv in the directory `dirFd`.
  static Result Run(int dirFd, std::vector<std::string> argv, Output output = Output::Shown);
};
