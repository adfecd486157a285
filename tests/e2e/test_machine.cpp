/*
 * Changes and inspects the test machine through outside programs and plain files. Work goes to
 * machine.py through Machine, to bash through Shell, which first checks that it runs in the
 * sandbox, or directly to files below the paths the environment gives. Those variables are read
 * anew at each call, and an unset one counts as empty. Failures are reported to the running test
 * and not returned, so a caller carries on after a failed step unless it checks for itself.
 */
#include "e2e/test_machine.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "harness/sandbox_files.h"
#include "install/root_program.h"
#include "system/host/system_info.h"
#include "system/process/bounded_run.h"

namespace qvtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// At least one argument is needed, as the failure message names the first. A failed run is
// reported but its output is still returned, so callers may get an error text where they expect a
// value.
std::string Machine(const std::vector<std::string>& arguments) {
  ChildCommand command{"/usr/bin/python3", Env("QV_SOURCE_DIR") + "/tests/harness/machine.py"};
  for (const std::string& argument : arguments) command.Add(wxString::FromUTF8(argument));
  const ChildResult run = RunBounded(command, 60s, 64 * 1024, ChildErrors::WithOutput);
  EXPECT_TRUE(run.Succeeded()) << "machine.py " << arguments.front() << ":\n" << run.output;
  return run.output;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string Downloads() { return Env("HOME") + "/Downloads"; }

// Takes the first entry with the run's prefix in whatever order the directory lists them. A
// missing downloads directory sets the ignored error code and yields no entries, so the result is
// empty, as it is before a run has made its directory.
std::string RunDir() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(Downloads(), ignored))
    if (entry.path().filename().string().rfind("quenvar-master-", 0) == 0) return entry.path().string();
  return "";
}
std::string ArchivePath() { return RunDir() + "/" + kArchiveName; }

std::string UnpackedDir() { return RunDir() + "/" + demo::kUnpacked; }

// The sandbox check comes first because the commands install packages and remount file systems. A
// failed assertion leaves only this function, not its caller. With -e bash stops at the first
// failing command.
void Shell(const std::string& command) {
  ASSERT_TRUE(InSandbox()) << "refusing to run " << command << " outside the sandbox";
  const ChildResult run =
      RunBounded({"/bin/bash", "-ec", wxString::FromUTF8(command)}, 300s, 64 * 1024, ChildErrors::WithOutput);
  ASSERT_TRUE(run.Succeeded()) << command << "\n" << run.output;
}

namespace {

std::string DemoScript(const std::string& name) { return Env("QV_SOURCE_DIR") + "/tests/sandbox/demo/" + name; }

}  // namespace

// The quoted variables are expanded by bash, while options is appended bare so that it can hold
// several words or none.
void Distribution(const std::string& options) {
  Shell(DemoScript("make_distribution.sh") + " \"$QV_DEMO_FILES\" \"$QV_SERVICE_ROUTES\" " + options);
}

// Builds into a directory of its own under TMPDIR, which leaves the files and routes that the
// service offers as they were.
void BrowserInstalledBefore(const std::string& option, const std::string& package) {
  Shell(DemoScript("make_distribution.sh") + " \"$TMPDIR/before\" \"$TMPDIR/before.json\" " + option);
  // The star stands outside the quotes so that bash expands it, and the package's version need not
  // be known here.
  Shell("dpkg -i \"$TMPDIR\"/before/" + package + "_*.deb");
}

void CspInstalledBefore(const std::string& option) {
  Shell(DemoScript("make_distribution.sh") + " \"$TMPDIR/before\" \"$TMPDIR/before.json\" " + option);
  // Bash expands the last pattern only after tar has finished, when the unpacked directory exists.
  Shell("cd \"$TMPDIR/before\" && tar xzf qvcsp-*.tgz && qvcsp-*-linux-amd64/install.sh --yes kc1");
}

void Route(const std::string& path, const std::string& route) {
  Machine({"route", Env("QV_SERVICE_ROUTES"), path, route});
}

// The order matters: the genuine archive is copied away before Distribution makes a damaged one of
// the same name, which is then renamed and linked to.
void StaleArchiveBesideADamagedOne() {
  Shell("cp \"$QV_DEMO_FILES/" + kArchiveName + "\" \"/home/$QV_USER/Downloads/\"");
  Distribution("--damage");
  Shell("mv \"$QV_DEMO_FILES/" + kArchiveName + "\" \"$QV_DEMO_FILES/qvcsp-latest.tgz\"");
  Machine({"route-query", Env("QV_SERVICE_ROUTES"), demo::kRoutesLink, "link",
           kHttpsSite + demo::kRoutesDemo + "qvcsp-latest.tgz"});
}

// The name is put into the JSON as it is, within escaped quotes, so it must hold no quotes or
// backslashes of its own.
std::string SlowFile(const std::string& name) {
  return R"({"path": ")" + std::string(demo::kRoutesFiles) +
         R"(", "query": {"size": "50000000", "delay": "0.05", "disposition": "attachment; filename=\")" + name +
         R"(\""}})";
}

void InstalledVerifier(const std::string& body) {
  WriteFile("/opt/qvcsp/bin/amd64/qvverify", "#!/bin/sh\n" + body + "\n", true);
}

std::string PackageVersion(const std::string& package) { return FirstLine(Machine({"package-version", package})); }

std::vector<std::string> DownloadedFiles() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Downloads(), ignored)) {
    if (entry.is_directory()) continue;
    const std::string relative = fs::relative(entry.path(), Downloads()).string();
    // The run directory's varying name is replaced to give tests a fixed text:
    // "quenvar-master-7/a.tgz" becomes "run/a.tgz". Files outside it keep their relative path.
    names.push_back(relative.rfind("quenvar-master-", 0) == 0 ? "run" + relative.substr(relative.find('/')) : relative);
  }
  // Directory order is unspecified, so the list is sorted before anyone compares it.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Visits() { return ReadFile(demo::kBrowserLog); }

std::string Visit(const std::string& browserAndVersion) {
  return browserAndVersion + " opened " + kTestPage + ": " + demo::kTestPageTitle + "\n";
}

std::string RootCommands() { return Machine({"root-commands"}); }

std::string RootProgram() { return (SystemInfo::GetProgramDir() + root_program::kCspFileName).utf8_string(); }

std::string CspRecord() { return ReadFile(demo::kCspLog); }

void PolkitAnswers(const std::string& command, const std::string& result, const std::string& otherwise) {
  Machine({"polkit-rules", "/", Env("QV_USER"), command, result, otherwise});
}

// Sets the limit on inodes to the number now in use: with 37 used, nr_inodes becomes 37 and the
// next new file fails. tail drops df's heading and tr its padding.
void FullTmp() { Shell("mount -o remount,nr_inodes=$(df --output=iused /tmp | tail -n 1 | tr -d ' ') /tmp"); }

}  // namespace qvtest
