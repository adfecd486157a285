/*
 * Collects a command through chained setters and turns it into what exec-style calls take. Set and
 * Unset only record changes; Environment applies them to the caller's environment as it is at the
 * time of the call. WordBytes and EnvironmentBytes return owned strings, over which NullTerminated
 * then lays a pointer array.
 */
#include "system/process/child_command.h"

namespace {

std::string SystemBytes(const wxString& text) {
  // The system's encoding, or UTF-8 where that cannot hold the text.
  const wxCharBuffer bytes = wxSafeConvertWX2MB(text.wc_str());
  return std::string(bytes.data(), bytes.length());
}

}  // namespace

ChildCommand::ChildCommand(std::initializer_list<wxString> words) {
  for (const wxString& word : words) words_.Add(word);
}

ChildCommand& ChildCommand::Add(const wxString& word) {
  words_.Add(word);
  return *this;
}

ChildCommand& ChildCommand::In(const wxString& workingDir) {
  workingDir_ = workingDir;
  return *this;
}

// One entry is kept per name, so the last Set or Unset of a variable wins.
ChildCommand& ChildCommand::Set(const wxString& name, const wxString& value) {
  changes_[name] = value;
  return *this;
}

ChildCommand& ChildCommand::Unset(const wxString& name) {
  // An empty optional means removal, whereas Set with an empty string keeps the variable with an
  // empty value.
  changes_[name] = std::nullopt;
  return *this;
}

ChildCommand& ChildCommand::AsGroupLeader() {
  groupLeader_ = true;
  return *this;
}

wxEnvVariableHashMap ChildCommand::Environment() const {
  wxEnvVariableHashMap variables;
  wxGetEnvMap(&variables);
  for (const auto& [name, value] : changes_) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  return variables;
}

std::vector<std::string> ChildCommand::WordBytes() const {
  std::vector<std::string> bytes;
  for (const wxString& word : words_) bytes.push_back(SystemBytes(word));
  return bytes;
}

std::vector<std::string> ChildCommand::EnvironmentBytes() const {
  std::vector<std::string> bytes;
  for (const auto& variable : Environment()) bytes.push_back(SystemBytes(variable.first + "=" + variable.second));
  return bytes;
}

// The null escape character turns off wxJoin's escaping, so a word with a blank in it looks like
// two. The result is for reading, not for running.
wxString ChildCommand::CommandLine() const { return wxJoin(words_, ' ', '\0'); }

// The pointers reach into `words`, which must outlive them and stay unmodified. Two words give
// three entries, and no words give just the null.
std::vector<char*> NullTerminated(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}
