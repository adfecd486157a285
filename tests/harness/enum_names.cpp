/*
 * Turns enumerators into text. Each Name overload passes its value and a list of pairs to Lookup,
 * which returns the paired string. An enumerator left out of its list still compiles and comes out
 * as a number.
 */
#include "harness/enum_names.h"

#include <utility>
#include <vector>

namespace qvtest {

namespace {
// Enum is deduced from value alone, since a braced list takes no part in deduction; that lets the
// callers pass plain nested braces. The list is searched in order, so the first matching pair
// wins.
template <class Enum>
std::string Lookup(Enum value, const std::vector<std::pair<Enum, const char*>>& names) {
  for (const auto& [each, name] : names)
    if (each == value) return name;
  // Reached when no pair matches: a Stage cast from 42 gives "42".
  return std::to_string(static_cast<int>(value));
}
}  // namespace

std::string Name(Stage value) {
  return Lookup(value, {{Stage::Initial, "Initial"},
                        {Stage::CspDownload, "CspDownload"},
                        {Stage::IntegrityCheck, "IntegrityCheck"},
                        {Stage::CspInstall, "CspInstall"},
                        {Stage::BrowserDownload, "BrowserDownload"},
                        {Stage::BrowserInstall, "BrowserInstall"},
                        {Stage::PluginTest, "PluginTest"}});
}

std::string Name(BrowserOption value) {
  return Lookup(
      value,
      {{BrowserOption::Nothing, "Nothing"}, {BrowserOption::Yandex, "Yandex"}, {BrowserOption::Falkett, "Falkett"}});
}

std::string Name(IntegrityStatus value) {
  return Lookup(value, {{IntegrityStatus::NotChecked, "NotChecked"},
                        {IntegrityStatus::LaunchFailed, "LaunchFailed"},
                        {IntegrityStatus::Running, "Running"},
                        {IntegrityStatus::Passed, "Passed"},
                        {IntegrityStatus::Failed, "Failed"}});
}

std::string Name(InstallStatus value) {
  return Lookup(value, {{InstallStatus::NoResult, "NoResult"},
                        {InstallStatus::Succeeded, "Succeeded"},
                        {InstallStatus::Failed, "Failed"},
                        {InstallStatus::SourceNotFound, "SourceNotFound"},
                        {InstallStatus::TmpDirFailed, "TmpDirFailed"},
                        {InstallStatus::SameOrNewerInstalled, "SameOrNewerInstalled"},
                        {InstallStatus::AlreadyInstalled, "AlreadyInstalled"}});
}

}  // namespace qvtest
