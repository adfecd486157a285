#pragma once
#include <sys/types.h>

#include <string>

// A directory of root's own, made anew under /var/tmp, that only root may
// write, and removed with everything in it when this object goes. Files
// the user hands over are copied into it, and from then on only the copy is
// read: the user's own file may change at any moment.
class RootCopy {
 public:
  enum class Outcome { Copied, NotTheUsersFile, WriteFailed };

  RootCopy();
  ~RootCopy();
  RootCopy(const RootCopy&) = delete;
  RootCopy& operator=(const RootCopy&) = delete;

  // Whether the directory could be made.
  bool Made() const { return !dir_.empty(); }
  const std::string& Dir() const { return dir_; }
  // Copies `source` to Dir()/name. The source must be a regular file that
  // `owner` owns, reached without following a link at its end: anything
  // else (a link to a file of root's, a device, a pipe) is refused.
  Outcome Take(const std::string& source, uid_t owner, const std::string& name) const;

 private:
  std::string dir_;
};
