#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

// How each program that pkexec runs as root begins: it checks that it runs
// as root for the user pkexec names, and readies the process so that
// nothing outside it ends or steers what it starts.
class RootStart {
 public:
  // The process readied, or nothing (with a line on standard error) when it
  // does not run as root through pkexec.
  static std::optional<RootStart> Ready(const char* programName);

  // The user it runs for: pkexec's caller, root too (a wizard started with
  // sudo).
  uid_t caller = 0;
  // The directory it was installed to, where the wizard's own copy of the
  // utility lies, as the kernel found its file.
  std::string ownDir;
};
