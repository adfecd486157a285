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
  // Which part of the rule a refusal breaks.
  enum class Rule {
    // The archive is not named exactly once.
    ArchiveNotOnce,
    // A word names a path: something there is, whole, after an option's
    // "=" or from the top of the file system.
    NamesAPath,
    // A word of a form that names something without a path: standard input
    // ("-"), a file of words ("@file"), a home ("~"), a parent (".."), an
    // escape ("%"), or characters a reader cannot see.
    ReservedForm,
  };
  struct Refusal {
    Rule rule;
    // The word that breaks it, or all the words joined by blanks when the
    // archive is not named exactly once.
    std::string cited;
    bool operator==(const Refusal& other) const { return rule == other.rule && cited == other.cited; }
  };

  // What breaks the rule in `arguments` (UTF-8, the program left out) for
  // the archive whose bare file name is `archiveName`, with the check
  // running in `dir`; nothing when they keep to it.
  static std::optional<Refusal> Refused(const std::vector<std::string>& arguments, const std::string& archiveName,
                                        const std::string& dir);
};
