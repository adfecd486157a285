#include "system/bounded_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Closes in the child every descriptor above the standard three that would
// survive the exec: the toolkit's pipes and other children's are opened
// without close-on-exec, and a probe holding them keeps them open.
void CloseInheritedDescriptors(posix_spawn_file_actions_t* actions) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", failed)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    const int flags = fd > STDERR_FILENO ? fcntl(fd, F_GETFD) : -1;
    if (flags != -1 && (flags & FD_CLOEXEC) == 0) posix_spawn_file_actions_addclose(actions, fd);
  }
}

// Starts argv with its output on a pipe; returns the pid, or -1.
pid_t Start(const std::vector<std::string>& words, ChildErrors errors, int* readFd) {
  int fds[2];
  if (words.empty() || pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  CloseInheritedDescriptors(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (errors == ChildErrors::Discard) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own, so that a hung child and its helpers can be
  // stopped together.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *readFd = fds[0];
  return pid;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Keeps the last `keep` bytes of what arrives.
void KeepTail(std::string* kept, const char* bytes, size_t count, size_t keep) {
  kept->append(bytes, count);
  if (kept->size() > keep) kept->erase(0, kept->size() - keep);
}

// Reads until end of output or the deadline; returns false on time-out.
bool ReadUntil(int fd, Clock::time_point deadline, size_t keep, std::string* output) {
  char buffer[4096];
  for (;;) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return true;
    KeepTail(output, buffer, static_cast<size_t>(count), keep);
  }
}

// Waits for the child to end until the deadline; returns false on time-out.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int* status) {
  constexpr auto kPause = std::chrono::milliseconds(10);
  while (waitpid(pid, status, WNOHANG) == 0) {
    if (MillisecondsLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(kPause);
  }
  return true;
}

}  // namespace

bool BoundedRunResult::Succeeded() const { return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

BoundedRunResult RunBounded(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                            std::size_t keep, ChildErrors errors) {
  BoundedRunResult result;
  int fd = -1;
  const pid_t pid = Start(argv, errors, &fd);
  if (pid < 0) return result;
  result.started = true;
  const Clock::time_point deadline = Clock::now() + timeout;
  result.outputComplete = ReadUntil(fd, deadline, keep, &result.output);
  close(fd);
  // A child that has closed its output but goes on running is stopped too.
  result.exited = result.outputComplete && WaitUntil(pid, deadline, &result.status);
  if (!result.exited) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return result;
}
