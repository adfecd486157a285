// The rule for the integrity check's words, one word a line: a refusal of
// words that name the archive once cites one of them, and words that pass
// name the archive once and hold no parent, no NUL, no standard input
// besides.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "verify/verification_words.h"

namespace {

const std::string kArchive = "qvcsp 5.0.tgz";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

bool LeadsElsewhere(const std::string& word) {
  return word != kArchive && (word == "-" || word.find("..") != std::string::npos ||
                              word.find('\0') != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = Lines(std::string(reinterpret_cast<const char*>(data), size));
  const auto refused = VerificationWords::Refused(words, kArchive, "/nonexistent-downloads");
  const bool namedOnce = std::count(words.begin(), words.end(), kArchive) == 1;
  if (refused) {
    // A word is cited by its rule; all of them when the archive is not
    // named once.
    const bool citesAWord = std::find(words.begin(), words.end(), refused->cited) != words.end();
    QV_FUZZ_CHECK(refused->rule == VerificationWords::Rule::ArchiveNotOnce ? !namedOnce : citesAWord);
    return 0;
  }
  QV_FUZZ_CHECK(namedOnce && std::none_of(words.begin(), words.end(), LeadsElsewhere));
  return 0;
}
