// The program that pkexec runs as root for the wizard.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "install/root_install.h"

namespace {

// The directory of this program's own file, as the kernel found it.
std::string OwnDir() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  const std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.rfind('/'));
}

// The user pkexec runs this for, from the variable that pkexec itself sets.
bool CallerOf(const char* text, uid_t* caller) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value == 0 || value > 0xFFFFFFFEul) return false;
  *caller = static_cast<uid_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uid_t caller = 0;
  if (geteuid() != 0 || !CallerOf(getenv("PKEXEC_UID"), &caller)) {
    std::fprintf(stderr, "qvmaster-root-install runs as root through pkexec, for an ordinary user\n");
    return 2;
  }
  // Whatever it starts is found in the system's directories only, and
  // writes files that others may read but not change.
  setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  umask(022);
  return RootInstall(caller, OwnDir()).Run(std::vector<std::string>(argv + 1, argv + argc));
}
