#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class RootCopy;

// What runs as root to install the CSP from a distribution archive that the
// user's side of the wizard downloaded and checked. It reads only its own
// copy of the user's file (RootCopy), checks that copy again with the same
// utility and command, unpacks it with tar into its own directory, settles
// the unpacked tree (RootTree) and runs the archive's install.sh from a
// directory it opened itself. Every path, argument and mode is its own; the
// user hands over the archive's path, which of the two utilities checked
// it, and the check's words, each checked before use.
class RootInstall {
 public:
  // `caller` is the user on whose behalf it runs; `ownDir` the directory
  // it was installed to, where the wizard's own copy of the utility lies.
  RootInstall(uid_t caller, std::string ownDir);

  // Takes the program's arguments after its name: ARCHIVE installed|shipped
  // WORD...; returns its exit status.
  int Run(const std::vector<std::string>& args) const;

 private:
  int Install(const std::string& archive, const std::string& verifier, const std::vector<std::string>& words) const;
  // The utility that checks the copy, or empty (said on standard error)
  // when there is none of root's own.
  std::string Utility(const std::string& verifier) const;
  // The exit status of a check of the copy `name` that failed, or 0.
  int Check(const RootCopy& copy, const std::string& name, const std::string& verifier,
            const std::vector<std::string>& words) const;
  int Unpack(const RootCopy& copy, const std::string& name) const;

  uid_t caller_;
  std::string ownDir_;
};
