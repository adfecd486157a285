#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/utils.h>

// What a child process runs: the program and its arguments (argv[0] is the
// program, looked up in PATH when it has no slash), where it runs, what it
// changes of the caller's environment, and whether it leads a process group
// of its own. The words never pass through a shell: each reaches the child
// as it is. The same command is taken by the three ways to run a child:
// ChildProcess (asynchronous), RunBounded (synchronous, with a deadline) and
// LaunchDetached (left to live on its own).
class ChildCommand {
 public:
  ChildCommand() = default;
  ChildCommand(std::initializer_list<wxString> words);
  explicit ChildCommand(const wxArrayString& words) : words_(words) {}

  ChildCommand& Add(const wxString& word);
  // The child's working directory; the caller's when none is given.
  ChildCommand& In(const wxString& workingDir);
  ChildCommand& Set(const wxString& name, const wxString& value);
  ChildCommand& Unset(const wxString& name);
  // The child leads a process group of its own, so that it can be stopped
  // together with the helpers it starts.
  ChildCommand& AsGroupLeader();

  const wxArrayString& Words() const { return words_; }
  const wxString& WorkingDir() const { return workingDir_; }
  bool LeadsGroup() const { return groupLeader_; }
  bool ChangesEnvironment() const { return !changes_.empty(); }
  // The caller's environment with this command's changes.
  wxEnvVariableHashMap Environment() const;
  // The words and the changed environment (NAME=VALUE) in the system's
  // encoding, for exec.
  std::vector<std::string> WordBytes() const;
  std::vector<std::string> EnvironmentBytes() const;
  // The command as the installation log shows it: the words joined by blanks.
  wxString CommandLine() const;

 private:
  wxArrayString words_;
  wxString workingDir_;
  // A variable's new value, or none to remove it.
  std::map<wxString, std::optional<wxString>> changes_;
  bool groupLeader_ = false;
};

// Pointers to `words` followed by a null pointer, as exec takes them.
std::vector<char*> NullTerminated(std::vector<std::string>& words);
