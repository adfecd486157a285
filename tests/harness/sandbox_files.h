#pragma once
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qvtest {

// Files of the machine as a test inside the sandbox sets them up. Outside
// the sandbox every call fails the test instead of touching the machine.
bool InSandbox();
void WriteFile(const std::string& path, const std::string& content, bool executable = false);
void RemoveFile(const std::string& path);
std::string ReadFile(const std::string& path);
// The hexadecimal SHA-256 digest of `bytes`.
std::string Sha256(const std::string& bytes);
bool Exists(const std::string& path);
// The local service's record of requests, oldest first: each request's
// peer, method, host, path, headers, body, form fields (as name and value
// pairs) and offered TLS suites.
std::vector<nlohmann::json> ServiceRecords();
// A recorded request's form fields, in their order.
using FormFields = std::vector<std::pair<std::string, std::string>>;
FormFields RecordedForm(const nlohmann::json& record);
// The sandbox's scratch directory.
std::string ScratchPath(const std::string& name);
// Starts one of the sandbox's further services, tests/service/SCRIPT with
// its state in DIR, unless it was started there; it runs for the sandbox's
// life.
testing::AssertionResult StartSandboxService(const std::string& script, const std::string& dir);
// The names of the processes in the sandbox other than its services and
// the caller with the processes that started it: what the caller left
// running.
std::vector<std::string> ProcessesLeft();

}  // namespace qvtest
