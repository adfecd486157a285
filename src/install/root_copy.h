#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

// A directory of root's own, made anew under /var/tmp, that only root may
// enter, and removed with everything in it (by descriptors) when this
// object goes. Files the user hands over are copied into it, read with the
// user's own rights, and from then on only the copy is read: the user's own
// file may change at any moment.
class RootCopy {
 public:
  // The file name of `path` when the path is absolute and the name keeps to
  // the rule for downloads, or empty: only such a file is taken.
  static std::string DownloadName(const std::string& path);

  enum class Outcome {
    Copied,
    // Not a regular file of the user's own that the user may read.
    NotTheUsersFile,
    // Larger than any file root takes.
    TooLarge,
    // Not enough free space for it.
    NoRoom,
    WriteFailed,
  };
  // More than any CSP archive or browser package holds.
  static constexpr std::uint64_t kMaxBytes = std::uint64_t{2} << 30;

  RootCopy();
  ~RootCopy();
  RootCopy(const RootCopy&) = delete;
  RootCopy& operator=(const RootCopy&) = delete;

  // Whether the directory could be made.
  bool Made() const { return dirFd_ >= 0; }
  const std::string& Dir() const { return dir_; }
  int DirFd() const { return dirFd_; }
  // Copies `source` to the file `name` in the directory, mode 0600. A
  // child with the rights of `owner` (uid, gid and groups) opens the source
  // without following a link at its end, and only once it has seen a
  // regular file of the owner's there, and streams it to root.
  Outcome Take(const std::string& source, uid_t owner, const std::string& name) const;

 private:
  std::string dir_;
  int dirFd_ = -1;
};
