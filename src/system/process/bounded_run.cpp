#include "system/process/bounded_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "system/process/glib_spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs in the child: a process group of its own, so that a hung child and
// its helpers can be stopped together.
void LeadGroup(gpointer) { setpgid(0, 0); }

void LeadGroupWithErrorsInOutput(gpointer data) {
  LeadGroup(data);
  dup2(STDOUT_FILENO, STDERR_FILENO);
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

// The same reading as the toolkit's for an asynchronous child, so that a
// code means the same whichever way the child ran.
int ExitCode(int status) {
  return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -WTERMSIG(status);
}

}  // namespace

ChildResult RunBounded(const ChildCommand& command, std::chrono::milliseconds timeout, std::size_t keep,
                       ChildErrors errors) {
  ChildResult result;
  int fd = -1;
  const bool discardErrors = errors == ChildErrors::Discard;
  const GSpawnFlags flags =
      discardErrors ? static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL)
                    : G_SPAWN_DO_NOT_REAP_CHILD;
  const pid_t pid =
      SpawnThroughGlib(command, flags, discardErrors ? LeadGroup : LeadGroupWithErrorsInOutput, nullptr, &fd);
  if (pid <= 0) return result;
  result.started = true;
  const Clock::time_point deadline = Clock::now() + timeout;
  result.outputComplete = ReadUntil(fd, deadline, keep, &result.output);
  close(fd);
  // A child that has closed its output but goes on running is stopped too.
  int status = 0;
  result.exited = result.outputComplete && WaitUntil(pid, deadline, &status);
  if (result.exited) {
    result.exitCode = ExitCode(status);
  } else {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return result;
}
