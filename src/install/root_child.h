#pragma once
#include <string>
#include <vector>

// How the root program starts its children (the utility, tar, install.sh,
// a package manager): by absolute path, in a directory of its choosing,
// waiting for each. It links none of the wizard, whose child processes
// live in src/system/process.
class RootChild {
 public:
  // Runs argv[0] with argv in `dir` and waits for it; its output goes where
  // the program's goes, or nowhere when `quiet`. Returns its exit status, or
  // 128 and the signal's number for one that a signal ended, or 127 when it
  // could not start.
  static int Run(const std::string& dir, std::vector<std::string> argv, bool quiet = false);
};
