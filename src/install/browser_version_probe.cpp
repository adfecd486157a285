#include "install/browser_version_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <wx/filefn.h>
#include <wx/tokenzr.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `executable --version` with its output on a pipe and its errors
// discarded; returns the pid, or -1.
pid_t StartProbe(const std::string& executable, int* readFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a hung browser and its helpers can be
  // stopped together.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char* const argv[] = {const_cast<char*>(executable.c_str()), const_cast<char*>("--version"), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ) != 0) pid = -1;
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

// What one fgets call into a 512-byte buffer last held, kept as the output
// arrives: the last line, or the last piece of at most 511 bytes of a longer
// one. Nothing else of the output is kept.
class LastPiece {
 public:
  void Add(const char* bytes, size_t count) {
    constexpr size_t kMaxPiece = 511;
    for (size_t i = 0; i < count; ++i) {
      piece_ += bytes[i];
      if (bytes[i] == '\n' || piece_.size() == kMaxPiece) last_.swap(piece_), piece_.clear();
    }
  }
  std::string Get() const { return piece_.empty() ? last_ : piece_; }

 private:
  std::string last_;
  std::string piece_;
};

Clock::duration Left(Clock::time_point deadline) { return deadline - Clock::now(); }

// Reads until end of output or the deadline; returns false on time-out.
bool ReadUntil(int fd, Clock::time_point deadline, LastPiece* output) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Left(deadline));
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return true;
    output->Add(buffer, static_cast<size_t>(count));
  }
}

// Waits for the probe to end until the deadline; returns false on time-out.
bool WaitUntil(pid_t pid, Clock::time_point deadline) {
  constexpr auto kPause = std::chrono::milliseconds(10);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Left(deadline) <= Clock::duration::zero()) return false;
    std::this_thread::sleep_for(kPause);
  }
  return true;
}

// The version in the last piece of a probe's output: its second
// blank-separated word.
wxString VersionOfLastPiece(const std::string& piece) {
  const wxString text(piece.c_str(), wxConvLibc);
  wxString lastPiece;
  wxStringTokenizer pieces(text, "\n", wxTOKEN_DEFAULT);
  while (pieces.HasMoreTokens()) lastPiece = pieces.GetNextToken();
  return lastPiece.AfterFirst(' ').BeforeFirst(' ');
}

}  // namespace

wxString ParseBrowserVersionOutput(const std::string& output) {
  LastPiece last;
  last.Add(output.data(), output.size());
  return VersionOfLastPiece(last.Get());
}

wxString GetBrowserVersion(const wxString& executable, int timeoutMs) {
  if (!wxFileExists(executable)) return wxString();
  int fd = -1;
  const pid_t pid = StartProbe(std::string(executable.mb_str(wxConvLibc)), &fd);
  if (pid < 0) return wxString();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  LastPiece output;
  const bool read = ReadUntil(fd, deadline, &output);
  close(fd);
  // A probe that has said its version but goes on running is stopped too.
  if (!read || !WaitUntil(pid, deadline)) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return read ? VersionOfLastPiece(output.Get()) : wxString();
}
