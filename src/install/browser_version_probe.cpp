#include "install/browser_version_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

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

// Reads until end of output or the deadline; returns false on time-out.
bool ReadUntil(int fd, Clock::time_point deadline, std::string* output) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return true;
    output->append(buffer, static_cast<size_t>(count));
  }
}

// What one fgets call into a 512-byte buffer last held: the last line, or
// the last piece of at most 511 bytes of a longer one.
std::string LastLineRead(const std::string& output) {
  constexpr size_t kMaxPiece = 511;
  std::string last;
  size_t pos = 0;
  while (pos < output.size()) {
    const size_t newline = output.find('\n', pos);
    size_t end = newline == std::string::npos ? output.size() : newline + 1;
    if (end - pos > kMaxPiece) end = pos + kMaxPiece;
    last = output.substr(pos, end - pos);
    pos = end;
  }
  return last;
}

}  // namespace

wxString ParseBrowserVersionOutput(const std::string& output) {
  const wxString text(LastLineRead(output).c_str(), wxConvLibc);
  wxString lastPiece;
  wxStringTokenizer pieces(text, "\n", wxTOKEN_DEFAULT);
  while (pieces.HasMoreTokens()) lastPiece = pieces.GetNextToken();
  return lastPiece.AfterFirst(' ').BeforeFirst(' ');
}

wxString GetBrowserVersion(const wxString& executable, int timeoutMs) {
  if (!wxFileExists(executable)) return wxString();
  int fd = -1;
  const pid_t pid = StartProbe(std::string(executable.mb_str(wxConvLibc)), &fd);
  if (pid < 0) return wxString();
  std::string output;
  const bool ended = ReadUntil(fd, Clock::now() + std::chrono::milliseconds(timeoutMs), &output);
  close(fd);
  if (!ended) kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return ended ? ParseBrowserVersionOutput(output) : wxString();
}
