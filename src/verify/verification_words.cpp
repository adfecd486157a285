#include "verify/verification_words.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/hidden_character.h"

namespace {

// Whether there is something at `path`; a link counts as itself.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Whether `name`, read in `dir`, names something there is.
bool NamesAPath(const std::string& name, const std::string& dir) {
  return !name.empty() && Exists(name.front() == '/' ? name : dir + "/" + name);
}

// Whether a "/" in the word starts a name that lies at the top of the file
// system, wherever it stands ("-f/etc/x", "file:///etc/x"). A base64 digest
// may hold "/" anywhere, so such a name counts only when it is there; a path
// into a directory that exists, even to a file not yet made, counts.
bool NamesATopPath(const std::string& word) {
  for (size_t at = word.find('/'); at != std::string::npos; at = word.find('/', at + 1)) {
    const size_t start = word.find_first_not_of('/', at);
    if (start == std::string::npos) break;
    if (Exists("/" + word.substr(start, word.find('/', start) - start))) return true;
  }
  return false;
}

// Whether the word is not UTF-8 or holds a character that a reader cannot
// see; a NUL, which would end the word early for the check, is not UTF-8
// here.
bool HoldsHiddenCharacters(const std::string& word) {
  if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) return true;
  for (const char* c = word.data(); c < word.data() + word.size(); c = g_utf8_next_char(c))
    if (IsHiddenCodePoint(g_utf8_get_char(c))) return true;
  return false;
}

// Whether a word other than the archive's name is of a reserved form:
// standard input ("-"), a file of further words ("@file"), a home directory
// ("~/x"), a parent ("..") or an encoded one ("%2e%2e"), or a name hidden
// from the reader.
bool IsReservedForm(const std::string& word) {
  return word == "-" || word.find_first_of("@~") == 0 || word.find('%') != std::string::npos ||
         word.find("..") != std::string::npos || HoldsHiddenCharacters(word);
}

// Whether a word other than the archive's name names a path that is there,
// whole, after an option's "=" or from the top.
bool NamesSomePath(const std::string& word, const std::string& dir) {
  const size_t equals = word.find('=');
  return NamesAPath(word, dir) || (equals != std::string::npos && NamesAPath(word.substr(equals + 1), dir)) ||
         NamesATopPath(word);
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
  return text;
}

}  // namespace

std::optional<VerificationWords::Refusal> VerificationWords::Refused(const std::vector<std::string>& arguments,
                                                                   const std::string& archiveName,
                                                                   const std::string& dir) {
  for (const std::string& word : arguments) {
    if (word == archiveName) continue;
    if (IsReservedForm(word)) return Refusal{Rule::ReservedForm, word};
    if (NamesSomePath(word, dir)) return Refusal{Rule::NamesAPath, word};
  }
  if (std::count(arguments.begin(), arguments.end(), archiveName) != 1)
    return Refusal{Rule::ArchiveNotOnce, Joined(arguments)};
  return std::nullopt;
}
