/*
 * Installs the CSP from a user's archive as root, in a fixed order: copy, check, unpack, run the
 * script. Install owns the RootCopy and lends it to Check and Unpack, so both work on the same
 * copied file, and the directory goes when Install returns. Check must return 0 before Unpack lets
 * tar read the archive, and Unpack settles the extracted tree before it looks for install.sh. A
 * failed step ends the run with an exit status.
 */
#include "install/root_install.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "install/root_child.h"
#include "install/root_copy.h"
#include "install/root_program.h"
#include "install/root_report.h"
#include "install/root_tree.h"
#include "verify/verification_words.h"

namespace {

using Words = std::vector<std::string>;

// Where an installed Quenvar CSP keeps its utility.
constexpr char kInstalledUtility[] = "/opt/qvcsp/bin/amd64/qvverify";
constexpr char kUtilityName[] = "qvverify";
constexpr char kScriptName[] = "install.sh";

// Whether only root can change the file at `path` and every directory
// above it, each seen without following a link.
bool OnlyRootChanges(const std::string& path) {
  // Walks up by cutting the path at each slash, from "/opt/qvcsp/bin/amd64/qvverify" to "/opt",
  // whose own slash is at 0 and ends the loop; "/" is therefore examined after it. The first pass
  // wants a regular file, the later ones directories, and 022 is write permission for group or
  // others. A link fails either type test, so the caller resolves the path first.
  for (size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
    struct stat info {};
    const std::string part = path.substr(0, end);
    if (lstat(part.c_str(), &info) != 0 || info.st_uid != 0 || (info.st_mode & 022) != 0) return false;
    if (end == path.size() ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) return false;
  }
  struct stat top {};
  return lstat("/", &top) == 0 && top.st_uid == 0 && (top.st_mode & 022) == 0;
}

// The path without its links, or empty.
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX] = {};
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// The system's tar.
std::string Tar() {
  struct stat info {};
  return lstat("/usr/bin/tar", &info) == 0 ? "/usr/bin/tar" : "/bin/tar";
}

// The unpacked directory is the archive's name without its last
// extension, as on the user's side.
std::string UnpackedName(const std::string& name) {
  // "csp.tgz" gives "csp" and "csp.tar.gz" gives "csp.tar"; a name whose only dot is its first
  // character stays whole, as cutting it would leave nothing.
  const size_t dot = name.rfind('.');
  return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

const char* RuleOf(VerificationWords::Rule rule) {
  switch (rule) {
    case VerificationWords::Rule::ArchiveNotOnce:
      return "they do not name the archive exactly once";
    case VerificationWords::Rule::NamesAPath:
      return "a word names a path";
    case VerificationWords::Rule::ReservedForm:
      break;
  }
  return "a word is of a reserved form";
}

}  // namespace

RootInstall::RootInstall(uid_t caller, std::string ownDir) : caller_(caller), ownDir_(std::move(ownDir)) {}

int RootInstall::Run(const std::vector<std::string>& args) const {
  if (args.size() >= 2) return Install(args[0], args[1], Words(args.begin() + 2, args.end()));
  std::fprintf(stderr, "usage: %s ARCHIVE %s|%s WORD...\n", root_program::kCspFileName,
               root_program::kInstalledVerifier, root_program::kShippedVerifier);
  return root_program::kUsageStatus;
}

int RootInstall::Install(const std::string& archive, const std::string& verifier, const Words& words) const {
  const std::string name = RootCopy::DownloadName(archive);
  if (name.empty()) return RootReport::BadPath(archive);
  const RootCopy copy;
  if (!copy.Made()) return RootReport::NoCopy(RootCopy::Outcome::WriteFailed);
  // The copy keeps the archive's own name, because the verification words cite it and the unpacked
  // directory's name is derived from it.
  const RootCopy::Outcome taken = copy.Take(archive, caller_, name);
  if (taken == RootCopy::Outcome::NotTheUsersFile) return RootReport::Refuse(root_program::kArchiveChanged);
  if (taken != RootCopy::Outcome::Copied) return RootReport::NoCopy(taken);
  if (const int failed = Check(copy, name, verifier, words)) return failed;
  return Unpack(copy, name);
}

std::string RootInstall::Utility(const std::string& verifier) const {
  std::string utility;
  if (verifier == root_program::kInstalledVerifier) utility = kInstalledUtility;
  if (verifier == root_program::kShippedVerifier) utility = ownDir_ + "/" + kUtilityName;
  // An unknown verifier leaves the path empty, which realpath rejects. The resolved path is
  // returned, so the path that is run is the one that was examined.
  const std::string resolved = Resolved(utility);
  if (!resolved.empty() && OnlyRootChanges(resolved)) return resolved;
  std::fprintf(stderr, "No integrity utility of root's own to check the archive with: %s\n", utility.c_str());
  return std::string();
}

int RootInstall::Check(const RootCopy& copy, const std::string& name, const std::string& verifier,
                       const Words& words) const {
  const std::string utility = Utility(verifier);
  if (utility.empty()) return RootReport::Refuse(root_program::kArchiveUnchecked);
  if (const auto refused = VerificationWords::Refused(words, name, copy.Dir())) {
    std::fprintf(stderr, "The verification command is refused, as %s: %s\n", RuleOf(refused->rule),
                 refused->cited.c_str());
    return RootReport::Refuse(root_program::kArchiveUnchecked);
  }
  Words argv{utility};
  argv.insert(argv.end(), words.begin(), words.end());
  const int status = RootChild::Run(copy.DirFd(), argv, RootChild::Output::Hidden).status;
  // Kept apart from other failures: 127 means that no verdict was reached (116), while another
  // nonzero status, such as 139 after signal 11, counts as a changed archive (115).
  if (status == RootChild::kNotStarted) {
    std::fprintf(stderr, "The integrity utility could not be started: %s\n", utility.c_str());
    return RootReport::Refuse(root_program::kArchiveUnchecked);
  }
  return status == 0 ? 0 : RootReport::Refuse(root_program::kArchiveChanged);
}

int RootInstall::Unpack(const RootCopy& copy, const std::string& name) const {
  // --force-local keeps a colon in the name from being read as a remote host. As root, tar would
  // otherwise restore the archive's owners and exact modes; with these options files belong to
  // root and the umask applies, as the script's test below requires.
  const Words tar{Tar(), "--force-local", "--no-same-owner", "--no-same-permissions", "-xf", "./" + name};
  RootReport::Running(tar);
  const int unpacked = RootChild::Run(copy.DirFd(), tar).status;
  if (unpacked != 0) return RootReport::PassedOn(unpacked);
  if (!RootTree::Settle(copy.DirFd())) return RootReport::Refuse(root_program::kContentsRefused);
  const int dirFd = openat(copy.DirFd(), UnpackedName(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat script {};
  // The order of these tests matters: fchmodat follows links, so it runs only once the entry is
  // known to be a regular file. Mode 0700 lets execv start the script whatever mode it was
  // unpacked with.
  const bool runnable = dirFd >= 0 && fstatat(dirFd, kScriptName, &script, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(script.st_mode) && script.st_uid == 0 && (script.st_mode & 022) == 0 &&
                        fchmodat(dirFd, kScriptName, 0700, 0) == 0;
  if (!runnable) {
    std::fprintf(stderr, "The archive holds no %s/%s of root's own\n", UnpackedName(name).c_str(), kScriptName);
    if (dirFd >= 0) close(dirFd);
    return RootReport::Refuse(root_program::kContentsRefused);
  }
  Words argv{std::string("./") + kScriptName, "--yes", "kc1"};
  for (const char* package : root_program::kCspPackages) argv.emplace_back(package);
  RootReport::Running(argv);
  // The child enters the directory through this descriptor, which is what "./install.sh" is
  // relative to.
  const int status = RootChild::Run(dirFd, argv).status;
  close(dirFd);
  return RootReport::PassedOn(status);
}
