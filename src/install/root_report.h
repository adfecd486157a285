#pragma once
#include <string>
#include <vector>

#include "install/root_copy.h"
#include "install/root_program.h"

// What root's programs tell the wizard, whose details show it: the commands
// they run, and each refusal with its own line and exit status.
class RootReport {
 public:
  // "Running: " and the command, on standard output.
  static void Running(const std::vector<std::string>& argv);
  // The refusal's line on standard error; returns its status.
  static int Refuse(const root_program::Refusal& refusal);
  // Why no copy could be made, and the refusal for it.
  static int NoCopy(RootCopy::Outcome outcome);
  // A path that is not absolute, or whose file name is outside the rule
  // for downloaded files.
  static int BadPath(const std::string& path);
  // A child's exit status as the program's own: one that would read as a
  // refusal of root's is a plain failure.
  static int PassedOn(int status);
};
