#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class RootCopy;

// What runs as root: installs the CSP from a distribution archive, or a
// browser package, that the user's side of the wizard downloaded. It reads
// only its own copy of the user's file (RootCopy), checks the archive again
// with the same utility and command that the user's side checked it with,
// and starts nothing by a path that the user can change.
class RootInstall {
 public:
  // `caller` is the user on whose behalf it runs; `ownDir` the directory
  // it was installed to, where the wizard's own copy of the utility lies.
  RootInstall(uid_t caller, std::string ownDir);

  // Takes the program's arguments after its name; returns its exit status.
  int Run(const std::vector<std::string>& args) const;

 private:
  int InstallCsp(const std::string& archive, const std::string& verifier, const std::vector<std::string>& words) const;
  int InstallBrowser(const std::string& package, const std::string& digest) const;
  // Whether the utility passes the copy of the archive `name`.
  bool Passes(const RootCopy& copy, const std::string& name, const std::string& verifier,
              const std::vector<std::string>& words) const;
  int RunScript(const RootCopy& copy, const std::string& name) const;

  uid_t caller_;
  std::string ownDir_;
};
