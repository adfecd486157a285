#pragma once
#include <optional>
#include <string>
#include <vector>

// The rule for the words that the integrity check runs with after its
// program. The check may look at nothing but this run's download: its words
// name that archive once, by its own file name, and nothing else that is,
// or could be made, a file. Plain C++ and GLib, without the toolkit, so that
// a program that runs as root can hold the same words to the same rule.
class VerificationWords {
 public:
  // What breaks the rule in `arguments` (UTF-8, the program left out) for
  // the archive whose bare file name is `archiveName`, with the check
  // running in `dir`: the first word that may name something else, or all
  // the words joined by blanks when the archive is not named exactly once.
  // Nothing when they keep to it.
  static std::optional<std::string> Refused(const std::vector<std::string>& arguments,
                                            const std::string& archiveName, const std::string& dir);
};
