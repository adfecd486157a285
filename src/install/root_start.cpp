#include "install/root_start.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::string OwnDir() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.rfind('/'));
}

// The user pkexec runs this for, from the variable that pkexec itself sets.
bool CallerOf(const char* text, uid_t* caller) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value > 0xFFFFFFFEul) return false;
  *caller = static_cast<uid_t>(value);
  return true;
}

}  // namespace

std::optional<RootStart> RootStart::Ready(const char* programName) {
  RootStart start;
  if (geteuid() != 0 || getuid() != 0 || !CallerOf(getenv("PKEXEC_UID"), &start.caller)) {
    std::fprintf(stderr, "%s runs as root through pkexec\n", programName);
    return std::nullopt;
  }
  // pkexec ends its program with the wizard (a parent-death signal); an
  // installation half done would be worse than one the user waits for.
  prctl(PR_SET_PDEATHSIG, 0);
  // Whatever the caller left ignored or blocked is not: pkexec passes both
  // on. A closed window, a closed terminal or its Ctrl-C end nothing either;
  // each child gets the signals' defaults back.
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int ignored : {SIGPIPE, SIGINT, SIGHUP}) signal(ignored, SIG_IGN);
  // Whatever it starts is found in the system's directories only, and
  // writes files that others may read but not change.
  setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  umask(022);
  start.ownDir = OwnDir();
  return start;
}
