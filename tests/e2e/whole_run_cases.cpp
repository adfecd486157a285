/*
 * Turns the JSON table of whole runs into test cases. WholeRunCases parses the table, collects the
 * placeholders' values, picks the runs with the wanted ending, fills in their texts and converts
 * each to a RunCase. Set-up steps are only stored at this point; they act on the machine when a
 * test calls prepare. Unknown placeholders, enumerators, step names and row letters throw, so a
 * mistake in a selected run shows while the cases are built.
 */
#include "e2e/whole_run_cases.h"

#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "e2e/test_machine.h"
#include "e2e/whole_runs_table.h"
#include "harness/enum_names.h"

namespace qvtest {

namespace {

using Json = nlohmann::json;

// What {NAME} stands for in the table's texts.
class Placeholders {
 public:
  // Later values may build on earlier ones: the manifest comes first, then the site's addresses,
  // then the table's own texts. JSON objects are walked in key order, so a text may use only texts
  // whose names sort before its own.
  explicit Placeholders(const Json& table) {
    Flatten(Json::parse(demo::kManifestJson), "");
    values_["site"] = QV_HOST_SITE;
    values_["https_site"] = kHttpsSite;
    values_["test_page"] = kTestPage;
    for (const auto& [name, text] : table["texts"].items()) values_[name] = Fill(text.get<std::string>());
  }

  // The text with its placeholders filled in; an unknown one is a fault of
  // the table.
  std::string Fill(const std::string& text) const {
    std::string filled;
    // Marks the start of what has not been copied yet. In "see {site}/x" the brace is at 4 and its
    // end at 9, so "see " and the value are appended, at becomes 10, and the final append adds
    // "/x".
    size_t at = 0;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
      const size_t close = text.find_first_not_of(kNameCharacters, open + 1);
      // Braces that don't enclose a plain name stay as written, which lets JSON and shell text
      // pass through. "{}" and "{A}" are both left alone.
      if (close == std::string::npos || text[close] != '}' || close == open + 1) continue;
      const std::string name = text.substr(open + 1, close - open - 1);
      const auto value = values_.find(name);
      if (value == values_.end()) throw std::runtime_error("whole_runs.json: no value for {" + name + "}");
      filled.append(text, at, open - at).append(value->second);
      at = close + 1;
    }
    return filled.append(text, at);
  }

  // Fills strings at any depth and leaves keys, numbers and booleans as they are.
  Json Fill(const Json& value) const {
    if (value.is_string()) return Fill(value.get<std::string>());
    if (!value.is_structured()) return value;
    Json filled = value;
    for (auto& [key, inner] : filled.items()) inner = Fill(inner);
    return filled;
  }

 private:
  // Nested names are joined by dots: {"a": {"b": "x"}} gives "a.b" the value "x". An array offers
  // only its last element, under ".last", which must be a string. Numbers and empty arrays give no
  // name.
  void Flatten(const Json& object, const std::string& prefix) {
    for (const auto& [key, value] : object.items()) {
      if (value.is_string()) values_[prefix + key] = value.get<std::string>();
      if (value.is_object()) Flatten(value, prefix + key + ".");
      if (value.is_array() && !value.empty()) values_[prefix + key + ".last"] = value.back().get<std::string>();
    }
  }

  static constexpr char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789_.";
  std::map<std::string, std::string> values_;
};

// Tries the values from 0 to count - 1, so the enumerators must be consecutive, and count has to
// grow with the enum or the new ones are not found.
template <class Enum>
Enum Named(const std::string& name, int count) {
  for (int value = 0; value < count; ++value)
    if (Name(static_cast<Enum>(value)) == name) return static_cast<Enum>(value);
  throw std::runtime_error("whole_runs.json: no such value: " + name);
}

// The set-up steps, each by its key in the table.
void Prepare(const Json& steps) {
  using Step = std::function<void(const Json&)>;
  // Values reach the steps with their placeholders filled. A route's answer is JSON itself and is
  // passed on as text.
  static const std::map<std::string, Step> kSteps = {
      {"polkit", [](const Json& s) { PolkitAnswers(s["command"], s["result"], s.value("otherwise", "YES")); }},
      {"route", [](const Json& s) { Route(s["path"], s["answer"].dump()); }},
      {"slow_route", [](const Json& s) { Route(s["path"], SlowFile(s["name"])); }},
      {"distribution", [](const Json& s) { Distribution(s); }},
      {"installed_verifier", [](const Json& s) { InstalledVerifier(s); }},
      {"browser_installed_before", [](const Json& s) { BrowserInstalledBefore(s["options"], s["package"]); }},
      {"csp_installed_before", [](const Json& s) { CspInstalledBefore(s); }},
      {"full_tmp", [](const Json&) { FullTmp(); }},
      {"stale_archive_beside_a_damaged_one", [](const Json&) { StaleArchiveBesideADamagedOne(); }},
  };
  // Runs the steps in the table's order, since later ones may rely on earlier ones. Each step is
  // an object with one key, its name, and at throws on an unknown one.
  for (const Json& step : steps) kSteps.at(step.begin().key())(step.begin().value());
}

// One letter for each row, from the top: "SFP" means succeeded, failed, pending.
Rows RowsOf(const std::string& letters) {
  static const std::map<char, StageState> kStates = {
      {'S', StageState::Succeeded}, {'F', StageState::Failed}, {'P', StageState::Pending}};
  Rows rows;
  for (char letter : letters) rows.push_back(kStates.at(letter));
  return rows;
}

RunCase CaseOf(const Json& run) {
  RunCase c;
  c.name = run["name"];
  // The steps are copied into the function, because the filled run is a temporary that is gone
  // long before the test calls it.
  c.prepare = [steps = run["setup"]] { Prepare(steps); };
  const std::string browser = run["browser"];
  // Only the first word names the enumerator, so "Yandex 2" is read as "Yandex". Without a space
  // the whole text is used.
  c.browser = Named<BrowserOption>(browser.substr(0, browser.find(' ')), 3);
  c.log = run.value("log", std::vector<std::string>());
  c.rows = RowsOf(run.value("rows", ""));
  c.details = run.value("details", "");
  c.cspInstalled = run.value("csp_installed", false);
  // The pair is the package and its expected version. Without the key both stay empty, and there
  // is no package to look at.
  if (run.contains("browser_after")) {
    c.browserPackage = run["browser_after"][0];
    c.browserVersion = run["browser_after"][1];
  }
  if (run.contains("visit")) c.visit = Visit(run["visit"]);
  c.dismissingAgent = run.value("agent", "") == "dismissing";
  if (run.contains("close")) {
    c.closeAt = Named<Stage>(run["close"]["stage"], 7);
    static const std::map<std::string, RunCase::Confirmation> kConfirmations = {
        {"unasked", RunCase::Confirmation::Unasked},
        {"asked", RunCase::Confirmation::Asked},
        {"confirmed", RunCase::Confirmation::Confirmed}};
    c.confirmation = kConfirmations.at(run["close"]["confirmation"]);
  }
  c.downloads = run.value("downloads", std::vector<std::string>());
  return c;
}

}  // namespace

// GoogleTest finds this by its name and argument types, and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

std::vector<RunCase> WholeRunCases(const std::string& ends) {
  const Json table = Json::parse(kWholeRunsTable);
  const Placeholders placeholders(table);
  std::vector<RunCase> cases;
  for (const Json& run : table["runs"]) {
    // Skipped before filling, so a placeholder missing from another ending's run does no harm
    // here. Runs count as in process unless they say otherwise.
    if (run["ends"] != ends || !run.value("in_process", true)) continue;
    cases.push_back(CaseOf(placeholders.Fill(run)));
  }
  return cases;
}

}  // namespace qvtest
