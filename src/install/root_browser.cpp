/*
 * Turns a user's downloaded browser package into an installed one, working as root. Run only
 * counts the arguments; Install copies the file into a directory of root's, compares the copy's
 * digest with the one given, reads the name, architecture and version from that same copy, and
 * then starts the system's package manager on it. The order matters: the package's facts are read
 * only once the digest has matched, and the manager starts only after the identity and version
 * checks. A failed step returns at once with an exit status.
 */
#include "install/root_browser.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "build_settings.h"
#include "install/package_facts.h"
#include "install/root_child.h"
#include "install/root_copy.h"
#include "install/root_program.h"
#include "install/root_report.h"

namespace {

using Words = std::vector<std::string>;

// The installation scripts' statuses for a browser already there.
constexpr int kSameOrNewerInstalled = 113;
constexpr int kAlreadyInstalled = 114;

bool Exists(const char* path) {
  struct stat info {};
  return lstat(path, &info) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length test comes first, as the subtraction would wrap around for a text shorter than the
  // ending: "deb" has 3 characters against the 4 of ".deb" and simply gives false.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The hexadecimal SHA-256 digest of a file's content, or empty.
std::string Sha256Of(int dirFd, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  guchar buffer[1 << 16];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) g_checksum_update(checksum, buffer, static_cast<gsize>(got));
  close(fd);
  // A read that fails leaves `got` negative and gives an empty digest, which Install refuses. The
  // digest's string belongs to the checksum, so it is copied before the checksum is freed.
  std::string text = got == 0 ? g_checksum_get_string(checksum) : "";
  g_checksum_free(checksum);
  return text;
}

// The package manager's command that installs `copy`, by the manager's
// absolute path: apt-get or dpkg for a .deb, dnf, yum, zypper or rpm for
// an .rpm.
Words ManagerCommand(PackageFacts::Kind kind, const std::string& copy) {
  if (kind == PackageFacts::Kind::Deb) {
    // apt-get comes first because it also fetches dependencies, which dpkg does not. The last
    // choice of each kind is not looked for: if it is missing, RootChild reports 127.
    if (Exists("/usr/bin/apt-get")) return {"/usr/bin/apt-get", "install", "-y", copy};
    return {"/usr/bin/dpkg", "-i", copy};
  }
  for (const char* manager : {"/usr/bin/dnf", "/usr/bin/yum"})
    if (Exists(manager)) return {manager, "install", "-y", copy};
  if (Exists("/usr/bin/zypper")) return {"/usr/bin/zypper", "--non-interactive", "install", copy};
  return {"/usr/bin/rpm", "-U", copy};
}

// Whether the package is one the address table downloads.
bool IsABrowserAskedFor(const PackageFacts& facts) {
  const bool named = facts.name == QV_YANDEX_PACKAGE || facts.name == QV_FALKETT_PACKAGE;
  const char* architecture = facts.kind == PackageFacts::Kind::Deb ? "amd64" : "x86_64";
  return named && facts.architecture == architecture;
}

}  // namespace

RootBrowser::RootBrowser(uid_t caller) : caller_(caller) {}

int RootBrowser::Run(const std::vector<std::string>& args) const {
  if (args.size() == 2) return Install(args[0], args[1]);
  std::fprintf(stderr, "usage: %s PACKAGE SHA256\n", root_program::kBrowserFileName);
  return root_program::kUsageStatus;
}

int RootBrowser::Install(const std::string& package, const std::string& digest) const {
  const std::string name = RootCopy::DownloadName(package);
  if (name.empty()) return RootReport::BadPath(package);
  // A package named by its address alone ("deb") is the system's kind.
  const bool deb = EndsWith(name, ".deb") || (!EndsWith(name, ".rpm") && Exists("/usr/bin/dpkg"));
  const PackageFacts::Kind kind = deb ? PackageFacts::Kind::Deb : PackageFacts::Kind::Rpm;
  const std::string copyName = deb ? "package.deb" : "package.rpm";
  // Must outlive the manager's run: its destructor removes the directory that holds the package.
  const RootCopy copy;
  if (!copy.Made()) return RootReport::NoCopy(RootCopy::Outcome::WriteFailed);
  const RootCopy::Outcome taken = copy.Take(package, caller_, copyName);
  if (taken == RootCopy::Outcome::NotTheUsersFile) return RootReport::Refuse(root_program::kPackageChanged);
  if (taken != RootCopy::Outcome::Copied) return RootReport::NoCopy(taken);
  // An empty digest is refused on its own, since Sha256Of also gives an empty text on failure and
  // the two would compare equal.
  if (digest.empty() || Sha256Of(copy.DirFd(), copyName) != digest)
    return RootReport::Refuse(root_program::kPackageChanged);
  const std::string path = copy.Dir() + "/" + copyName;
  const PackageFacts facts = PackageFacts::Of(kind, path);
  if (!IsABrowserAskedFor(facts)) {
    if (facts.name.empty())
      std::fprintf(stderr, "The file is not %s package\n", deb ? "a Debian" : "an RPM");
    else
      std::fprintf(stderr, "The package is %s %s for %s\n", facts.name.c_str(), facts.version.c_str(),
                   facts.architecture.c_str());
    return RootReport::Refuse(root_program::kOtherPackage);
  }
  const std::string installed = facts.InstalledVersion();
  if (installed == facts.version) {
    std::printf("%s %s is already installed\n", facts.name.c_str(), installed.c_str());
    return kAlreadyInstalled;
  }
  if (!installed.empty() && facts.IsOlderThan(installed)) {
    std::printf("%s %s is installed, newer than %s\n", facts.name.c_str(), installed.c_str(), facts.version.c_str());
    return kSameOrNewerInstalled;
  }
  const Words command = ManagerCommand(kind, path);
  RootReport::Running(command);
  // A manager's 100 comes back as 100, but a 115 to 119 comes back as 1.
  return RootReport::PassedOn(RootChild::Run(copy.DirFd(), command).status);
}
