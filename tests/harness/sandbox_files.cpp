/*
 * Sets up and reads files for tests in the sandbox, starts its further services and finds
 * processes left behind. Whatever writes, removes or starts something first asks InSandbox(),
 * which goes by an environment variable; the helpers that only read do not ask. The process scan
 * is built on ReadFile(), whose empty result for an unreadable file also covers a process that
 * ends during the scan.
 */
#include "harness/sandbox_files.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "system/process/bounded_run.h"

namespace qvtest {

namespace fs = std::filesystem;

bool InSandbox() {
  const char* flag = std::getenv("QV_IN_SANDBOX");
  return flag != nullptr && std::string(flag) == "1";
}

void WriteFile(const std::string& path, const std::string& content, bool executable) {
  // The assertion leaves only this function: the test is marked as failed, but the caller runs on.
  ASSERT_TRUE(InSandbox()) << "refusing to write " << path << " outside the sandbox";
  fs::create_directories(fs::path(path).parent_path());
  {
    // The inner scope closes the file before its mode is set, so a script is complete, and no
    // longer open for writing, when a caller runs it.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
  }
  fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644));
}

void RemoveFile(const std::string& path) {
  ASSERT_TRUE(InSandbox()) << "refusing to remove " << path << " outside the sandbox";
  std::error_code ignored;
  // A missing path is no error, and a directory goes with all it holds. Other failures are dropped
  // too, so a caller that depends on the removal must check it.
  fs::remove_all(path, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened gives the same empty string as an empty one; use Exists() to tell
  // them apart.
  content << file.rdbuf();
  return content.str();
}

std::string Sha256(const std::string& bytes) {
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                              bytes.size());
  const std::string text = digest;
  g_free(digest);
  return text;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<nlohmann::json> ServiceRecords() {
  std::ifstream log(std::getenv("QV_SERVICE_LOG"));
  std::vector<nlohmann::json> records;
  for (std::string line; std::getline(log, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

FormFields RecordedForm(const nlohmann::json& record) {
  const nlohmann::json& form = record.at("form");
  return form.is_null() ? FormFields() : form.get<FormFields>();
}

std::string ScratchPath(const std::string& name) {
  const char* state = std::getenv("QV_SANDBOX_STATE");
  return std::string(state != nullptr ? state : "/nonexistent") + "/" + name;
}

namespace {

// The caller and the processes that started it, up to the sandbox's first.
std::set<std::string> SelfAndAncestors() {
  std::set<std::string> line;
  for (std::string pid = std::to_string(getpid()); !pid.empty() && pid != "0";) {
    line.insert(pid);
    const std::string status = ReadFile("/proc/" + pid + "/status");
    // The leading newline ties the match to the start of a line, and 7 is the length of the whole
    // pattern. For "\nPPid:\t12\n" the next newline is at `at` + 9, which leaves two digits. An
    // unreadable status gives an empty pid and ends the loop.
    const size_t at = status.find("\nPPid:\t");
    pid = at == std::string::npos ? "" : status.substr(at + 7, status.find('\n', at + 1) - at - 7);
  }
  return line;
}

}  // namespace

std::vector<std::string> ProcessesLeft() {
  // The sandbox's own services: the HTTPS service and the syslog socket
  // (python3), the system bus and polkit.
  static const std::set<std::string> services = {"python3", "dbus-daemon", "polkitd"};
  const std::set<std::string> line = SelfAndAncestors();
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Only the all-digit names in /proc are processes.
    if (pid.find_first_not_of("0123456789") != std::string::npos || line.count(pid) != 0) continue;
    std::string name = ReadFile("/proc/" + pid + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    if (!name.empty() && services.count(name) == 0) left.push_back(name + " (" + pid + ")");
  }
  return left;
}

testing::AssertionResult StartSandboxService(const std::string& script, const std::string& dir) {
  if (!InSandbox()) return testing::AssertionFailure() << "not in the sandbox";
  // Each suite of a test program may ask; the first starts it.
  const std::string started = dir + "/.started";
  if (Exists(started)) return testing::AssertionSuccess();
  const ChildCommand command{"bash", std::string(std::getenv("QV_SOURCE_DIR")) + "/tests/service/" + script, dir};
  const ChildResult result = RunBounded(command, std::chrono::seconds(90), 65536, ChildErrors::WithOutput);
  if (!result.Succeeded())
    return testing::AssertionFailure() << command.CommandLine() << " failed: " << result.OutputText();
  // The marker is written only after the script has succeeded, so a failed start is tried again by
  // the next caller.
  WriteFile(started, "");
  return testing::AssertionSuccess();
}

}  // namespace qvtest
