#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class RootCopy;

// What runs as root to install a browser package that the user's side of
// the wizard downloaded: root's own copy of it, read with the user's rights
// (RootCopy), only when its SHA-256 is the one the download took and its
// name and architecture are those of a browser the wizard downloads, and
// only when that browser is not installed at the same or a newer version.
// A local package carries no signature that root could check: whoever runs
// this as root may still install a package of such a name.
class RootBrowser {
 public:
  explicit RootBrowser(uid_t caller);

  // Takes the program's arguments after its name: PACKAGE SHA256; returns
  // its exit status, 113 and 114 as the browser script's.
  int Run(const std::vector<std::string>& args) const;

 private:
  int Install(const std::string& package, const std::string& digest) const;

  uid_t caller_;
};
