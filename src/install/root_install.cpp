#include "install/root_install.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <utility>

#include "install/root_child.h"
#include "install/root_copy.h"
#include "install/root_program.h"
#include "verify/verification_words.h"

namespace {

using Words = std::vector<std::string>;

// Where an installed Quenvar CSP keeps its utility.
constexpr char kInstalledUtility[] = "/opt/qvcsp/bin/amd64/qvverify";
constexpr char kUtilityName[] = "qvverify";
constexpr char kScriptName[] = "install.sh";

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The first of the system's places that holds the program.
std::string FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* path : paths)
    if (Exists(path)) return path;
  return *paths.begin();
}

// A regular file that only root can change, reached without a link at its
// end.
bool IsRootsOwn(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0 && (info.st_mode & 022) == 0;
}

std::string Joined(const Words& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsPlainName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The hexadecimal SHA-256 digest of a file's content, read a piece at a
// time, or an empty text.
std::string Sha256Of(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) return std::string();
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  guchar buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) g_checksum_update(checksum, buffer, got);
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  std::string text = read ? g_checksum_get_string(checksum) : "";
  g_checksum_free(checksum);
  return text;
}

// The package manager's command that installs `copy`, by the manager's
// absolute path: apt-get or dpkg for a .deb, dnf, yum, zypper or rpm for
// an .rpm.
Words ManagerCommand(bool deb, const std::string& copy) {
  if (deb) {
    if (Exists("/usr/bin/apt-get")) return {"/usr/bin/apt-get", "install", "-y", copy};
    return {"/usr/bin/dpkg", "-i", copy};
  }
  for (const char* manager : {"/usr/bin/dnf", "/usr/bin/yum"})
    if (Exists(manager)) return {manager, "install", "-y", copy};
  if (Exists("/usr/bin/zypper")) return {"/usr/bin/zypper", "--non-interactive", "install", copy};
  return {"/usr/bin/rpm", "-U", copy};
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Says that root's copy is not what the user's side had, and gives the
// exit status for it.
int Changed(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  return root_program::kChangedStatus;
}

// What a copy that could not be taken ends the program with.
int Untaken(RootCopy::Outcome outcome, const char* changed) {
  return outcome == RootCopy::Outcome::WriteFailed ? 111 : Changed(changed);
}

}  // namespace

RootInstall::RootInstall(uid_t caller, std::string ownDir) : caller_(caller), ownDir_(std::move(ownDir)) {}

int RootInstall::Run(const std::vector<std::string>& args) const {
  if (args.size() >= 3 && args[0] == root_program::kInstallCsp)
    return InstallCsp(args[1], args[2], Words(args.begin() + 3, args.end()));
  if (args.size() == 3 && args[0] == root_program::kInstallBrowser) return InstallBrowser(args[1], args[2]);
  std::fprintf(stderr, "usage: %s %s ARCHIVE installed|shipped WORD...\n       %s %s PACKAGE SHA256\n",
               root_program::kFileName, root_program::kInstallCsp, root_program::kFileName,
               root_program::kInstallBrowser);
  return 2;
}

int RootInstall::InstallCsp(const std::string& archive, const std::string& verifier, const Words& words) const {
  const std::string name = FileName(archive);
  if (!IsPlainName(name)) return 2;
  const RootCopy copy;
  if (!copy.Made()) return 111;
  const RootCopy::Outcome taken = copy.Take(archive, caller_, name);
  if (taken != RootCopy::Outcome::Copied) return Untaken(taken, root_program::kArchiveChanged);
  if (!Passes(copy, name, verifier, words)) return Changed(root_program::kArchiveChanged);
  return RunScript(copy, name);
}

bool RootInstall::Passes(const RootCopy& copy, const std::string& name, const std::string& verifier,
                         const Words& words) const {
  std::string utility;
  if (verifier == root_program::kInstalledVerifier) utility = kInstalledUtility;
  if (verifier == root_program::kShippedVerifier) utility = ownDir_ + "/" + kUtilityName;
  if (utility.empty() || !IsRootsOwn(utility)) {
    std::fprintf(stderr, "No integrity utility of root's own to check the archive with: %s\n", utility.c_str());
    return false;
  }
  if (const std::optional<std::string> refused = VerificationWords::Refused(words, name, copy.Dir())) {
    std::fprintf(stderr, "The verification command is refused: %s\n", refused->c_str());
    return false;
  }
  Words argv{utility};
  argv.insert(argv.end(), words.begin(), words.end());
  return RootChild::Run(copy.Dir(), argv, /*quiet=*/true) == 0;
}

int RootInstall::RunScript(const RootCopy& copy, const std::string& name) const {
  const std::string tar = FirstExisting({"/usr/bin/tar", "/bin/tar"});
  if (RootChild::Run(copy.Dir(), {tar, "--no-same-owner", "-xf", name}) != 0) return 1;
  // The unpacked directory is the archive's name without its last
  // extension, as on the user's side.
  const size_t dot = name.rfind('.');
  const std::string unpacked = copy.Dir() + "/" + (dot == 0 || dot == std::string::npos ? name : name.substr(0, dot));
  const std::string script = unpacked + "/" + kScriptName;
  Words argv{script, "--yes", "kc1"};
  for (const char* package : root_program::kCspPackages) argv.emplace_back(package);
  const int status = RootChild::Run(unpacked, argv);
  return status == root_program::kChangedStatus ? 1 : status;
}

int RootInstall::InstallBrowser(const std::string& package, const std::string& digest) const {
  const bool deb = EndsWith(package, ".deb") || (!EndsWith(package, ".rpm") && Exists("/usr/bin/dpkg"));
  const std::string name = deb ? "package.deb" : "package.rpm";
  const RootCopy copy;
  if (!copy.Made()) return 111;
  const RootCopy::Outcome taken = copy.Take(package, caller_, name);
  if (taken != RootCopy::Outcome::Copied) return Untaken(taken, root_program::kPackageChanged);
  const std::string path = copy.Dir() + "/" + name;
  if (digest.empty() || Sha256Of(path) != digest) return Changed(root_program::kPackageChanged);
  const Words command = ManagerCommand(deb, path);
  std::printf("Running: %s\n", Joined(command).c_str());
  return RootChild::Run(copy.Dir(), command);
}
