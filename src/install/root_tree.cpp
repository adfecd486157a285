/*
 * Sets the modes of a tree below an open directory descriptor, or deletes the tree. Both walks
 * list a directory's names first, then examine each name relative to that directory and recurse
 * through a new descriptor for each subdirectory. Setting modes stops at the first failure and
 * keeps earlier changes, while emptying passes over what it cannot handle.
 */
#include "install/root_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The names in a directory, read before any of them changes.
std::vector<std::string> Names(int dirFd) {
  std::vector<std::string> names;
  // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
  // the caller's dirFd stays open.
  const int listed = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    if (listed >= 0) close(listed);
    return names;
  }
  // The duplicate shares its read position with dirFd: without this, a second listing would start
  // where the first ended.
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

int OpenSubdirectory(int dirFd, const std::string& name) {
  return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool SettleBelow(int dirFd, bool top) {
  for (const std::string& name : Names(dirFd)) {
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Below the top a link is left as it is; at the top, a file is root's
    // own copy, which keeps its mode.
    if (top ? S_ISREG(info.st_mode) : S_ISLNK(info.st_mode)) continue;
    if (S_ISREG(info.st_mode)) {
      // One execute bit is enough: 04710 becomes 0755, while 0600 becomes 0644.
      if (fchmodat(dirFd, name.c_str(), (info.st_mode & 0111) != 0 ? 0755 : 0644, 0) != 0) return false;
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "The archive holds %s, which is a device, a FIFO, a socket or a link at its top\n",
                   name.c_str());
      return false;
    }
    const int sub = OpenSubdirectory(dirFd, name);
    const bool settled = sub >= 0 && fchmod(sub, 0755) == 0 && SettleBelow(sub, false);
    if (sub >= 0) close(sub);
    if (!settled) return false;
  }
  return true;
}

}  // namespace

bool RootTree::Settle(int dirFd) { return SettleBelow(dirFd, true); }

void RootTree::Empty(int dirFd) {
  for (const std::string& name : Names(dirFd)) {
    struct stat info {};
    if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      unlinkat(dirFd, name.c_str(), 0);
      continue;
    }
    const int sub = OpenSubdirectory(dirFd, name);
    if (sub < 0) continue;
    Empty(sub);
    close(sub);
    // A directory can be removed only when empty, so this follows the recursion.
    unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
  }
}
