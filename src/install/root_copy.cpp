#include "install/root_copy.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/plain_file_name.h"
#include "install/root_tree.h"

namespace {

// How the reading child ends.
constexpr int kSent = 0;
constexpr int kNotTheUsersFile = 3;
constexpr int kUnread = 4;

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

// Reads up to `size` bytes; fewer only at the end.
size_t ReadFull(int fd, char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t read_now = read(fd, data + got, size - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) break;
    got += static_cast<size_t>(read_now);
  }
  return got;
}

// Copies exactly `size` bytes from one descriptor to another.
bool CopyExactly(int from, int to, std::uint64_t size) {
  char buffer[1 << 16];
  while (size > 0) {
    const size_t piece = size < sizeof buffer ? static_cast<size_t>(size) : sizeof buffer;
    if (ReadFull(from, buffer, piece) != piece || !WriteAll(to, buffer, piece)) return false;
    size -= piece;
  }
  return true;
}

// Takes on the user's uid, gid and supplementary groups, for good.
bool BecomeUser(uid_t owner) {
  const passwd* user = getpwuid(owner);
  if (user == nullptr) return false;
  return initgroups(user->pw_name, user->pw_gid) == 0 && setgid(user->pw_gid) == 0 && setuid(owner) == 0 &&
         getuid() == owner && geteuid() == owner;
}

// The child's part: with the user's rights, sends the size of the user's
// file and then its content, and never opens anything but a regular file
// of the user's.
[[noreturn]] void SendAsUser(const std::string& source, uid_t owner, int out) {
  if (!BecomeUser(owner)) _exit(kUnread);
  // O_PATH opens nothing: the type is known before the file is opened.
  const int where = open(source.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (where < 0 || fstat(where, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != owner)
    _exit(kNotTheUsersFile);
  const std::string reopened = "/proc/self/fd/" + std::to_string(where);
  const int from = open(reopened.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (from < 0 || fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) _exit(kNotTheUsersFile);
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (!WriteAll(out, reinterpret_cast<const char*>(&size), sizeof size)) _exit(kUnread);
  _exit(size <= RootCopy::kMaxBytes && CopyExactly(from, out, size) ? kSent : kUnread);
}

int WaitFor(pid_t child) {
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == child && WIFEXITED(status) ? WEXITSTATUS(status) : kUnread;
}

bool HasRoomFor(int dirFd, std::uint64_t size) {
  struct statvfs space {};
  return fstatvfs(dirFd, &space) == 0 &&
         static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize >= size;
}

}  // namespace

std::string RootCopy::DownloadName(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return path.rfind('/', 0) == 0 && IsPlainFileName(name) ? name : std::string();
}

RootCopy::RootCopy() {
  char pattern[] = "/var/tmp/qvmaster-root.XXXXXX";
  // mkdtemp makes it 0700: nobody but root enters.
  if (mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "Cannot create a directory for root's copy: %s\n", std::strerror(errno));
    return;
  }
  dir_ = pattern;
  dirFd_ = open(pattern, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd_ < 0) rmdir(pattern);
}

RootCopy::~RootCopy() {
  if (!Made()) return;
  RootTree::Empty(dirFd_);
  close(dirFd_);
  rmdir(dir_.c_str());
}

RootCopy::Outcome RootCopy::Take(const std::string& source, uid_t owner, const std::string& name) const {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Outcome::WriteFailed;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Nothing of root's stays open in a process of the user's.
    close(pipeFds[0]);
    close(dirFd_);
    SendAsUser(source, owner, pipeFds[1]);
  }
  close(pipeFds[1]);
  const Descriptor from(pipeFds[0]);
  if (child < 0) return Outcome::WriteFailed;
  std::uint64_t size = 0;
  const bool told = ReadFull(from.Get(), reinterpret_cast<char*>(&size), sizeof size) == sizeof size;
  Outcome outcome = Outcome::WriteFailed;
  if (!told) {
    outcome = Outcome::NotTheUsersFile;
  } else if (size > kMaxBytes) {
    outcome = Outcome::TooLarge;
  } else if (!HasRoomFor(dirFd_, size)) {
    outcome = Outcome::NoRoom;
  } else {
    const Descriptor to(openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (to.Get() >= 0 && CopyExactly(from.Get(), to.Get(), size) && fsync(to.Get()) == 0) outcome = Outcome::Copied;
  }
  if (outcome != Outcome::Copied) kill(child, SIGKILL);
  const int sent = WaitFor(child);
  if (sent == kNotTheUsersFile) return Outcome::NotTheUsersFile;
  return outcome == Outcome::Copied && sent != kSent ? Outcome::WriteFailed : outcome;
}
