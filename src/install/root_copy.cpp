#include "install/root_copy.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool CopyContent(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(got))) return false;
  }
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

RootCopy::RootCopy() {
  char pattern[] = "/var/tmp/qvmaster-root.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "Cannot create a directory for root's copy: %s\n", std::strerror(errno));
    return;
  }
  // Others may read (the package manager reads as a user of its own), but
  // only root writes.
  chmod(pattern, 0755);
  dir_ = pattern;
}

RootCopy::~RootCopy() {
  // Depth first, without following links. (Not FTW_MOUNT: an overlay
  // reports its files on the devices of its layers.)
  if (Made()) nftw(dir_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

RootCopy::Outcome RootCopy::Take(const std::string& source, uid_t owner, const std::string& name) const {
  // O_NONBLOCK: a pipe put in the file's place must not hold the open.
  const Descriptor from(open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (from.Get() < 0 || fstat(from.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != owner) {
    std::fprintf(stderr, "%s is not a regular file of the user's own\n", source.c_str());
    return Outcome::NotTheUsersFile;
  }
  const std::string copy = dir_ + "/" + name;
  const Descriptor to(open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (to.Get() < 0 || !CopyContent(from.Get(), to.Get()) || fsync(to.Get()) != 0) {
    std::fprintf(stderr, "Cannot copy %s: %s\n", source.c_str(), std::strerror(errno));
    return Outcome::WriteFailed;
  }
  return Outcome::Copied;
}
