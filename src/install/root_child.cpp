#include "install/root_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr size_t kMaxKept = 1 << 20;

[[noreturn]] void Exec(int dirFd, int outFd, std::vector<std::string>& argv) {
  for (const int reset : {SIGPIPE, SIGINT, SIGHUP}) signal(reset, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
      dup2(outFd, STDERR_FILENO) < 0 || fchdir(dirFd) != 0)
    _exit(RootChild::kNotStarted);
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  std::perror(argv[0].c_str());
  _exit(RootChild::kNotStarted);
}

// Passes on or keeps what the child wrote; what cannot be passed on (the
// wizard is gone) is dropped. False at the pipe's end.
bool Take(int fd, RootChild::Output output, std::string& kept) {
  char buffer[1 << 14];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR;
  if (got == 0) return false;
  const size_t size = static_cast<size_t>(got);
  if (output == RootChild::Output::Shown && write(STDOUT_FILENO, buffer, size) < 0) {
    // Nobody reads any more: the child's output is drained all the same.
  }
  if (output == RootChild::Output::Kept && kept.size() < kMaxKept) kept.append(buffer, size);
  return true;
}

// Drains the child's output until it has ended, and returns its wait
// status, or -1. A daemon it started may hold the pipe open for ever: once
// the child has ended, only what the pipe holds then is read.
int DrainUntilEnded(pid_t child, int fd, RootChild::Output output, std::string& kept) {
  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, ended ? 0 : 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && Take(fd, output, kept)) continue;
    if (ready != 0 || ended) break;
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited < 0 && errno != EINTR) return -1;
    ended = waited == child;
  }
  while (!ended) {
    const pid_t waited = waitpid(child, &status, 0);
    if (waited < 0 && errno != EINTR) return -1;
    ended = waited == child;
  }
  return status;
}

}  // namespace

RootChild::Result RootChild::Run(int dirFd, std::vector<std::string> argv, Output output) {
  Result result;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = output == Output::Hidden ? open("/dev/null", O_WRONLY | O_CLOEXEC) : pipeFds[1];
    Exec(dirFd, out, argv);
  }
  close(pipeFds[1]);
  const int status = child > 0 ? DrainUntilEnded(child, pipeFds[0], output, result.output) : -1;
  close(pipeFds[0]);
  if (status == -1) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
