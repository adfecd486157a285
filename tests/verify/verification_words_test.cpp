// The rule for the integrity check's words on its own, built as the program
// that runs as root builds it: without the toolkit, and with words that the
// toolkit's strings never hand over (bytes that are not UTF-8).
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "harness/case_name.h"
#include "verify/verification_words.h"

namespace {

const std::string kArchive = "qvcsp 5.0.tgz";

struct WordsCase {
  const char* name;
  std::vector<std::string> arguments;
  // The refusal, or nothing when the words keep to the rule.
  std::optional<VerificationWords::Refusal> refusal;
};

using Rule = VerificationWords::Rule;

// A download directory of its own, not the test's working directory, with
// the archive, a directory and a link to nowhere beside it.
class VerificationWordsTest : public ::testing::TestWithParam<WordsCase> {
 protected:
  void SetUp() override {
    gchar* made = g_dir_make_tmp("verification-words-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    g_free(made);
    std::ofstream(dir_ + "/" + kArchive) << "archive";
    std::filesystem::create_directory(dir_ + "/sub");
    std::filesystem::create_symlink(dir_ + "/not-there", dir_ + "/link");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

TEST_P(VerificationWordsTest, RefusesAllButTheArchiveNamedOnce) {
  EXPECT_EQ(VerificationWords::Refused(GetParam().arguments, kArchive, dir_), GetParam().refusal);
}

const WordsCase kWords[] = {
    {"TheArchiveAlone", {kArchive}, std::nullopt},
    {"DigestWithPadding", {"-sha256", "Zm9vYg==", kArchive}, std::nullopt},
    {"Base64DigestWithSlashes", {"--sha256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", kArchive}, std::nullopt},
    {"NoWords", {}, {{Rule::ArchiveNotOnce, ""}}},
    {"ArchiveInOtherLetterCase", {"-check", "QVCSP 5.0.TGZ"}, {{Rule::ArchiveNotOnce, "-check QVCSP 5.0.TGZ"}}},
    {"DirectoryBesideTheArchive", {"sub", kArchive}, {{Rule::NamesAPath, "sub"}}},
    {"LinkToNothing", {"--out=link", kArchive}, {{Rule::NamesAPath, "--out=link"}}},
    {"FromTheTop", {"-f/etc/x", kArchive}, {{Rule::NamesAPath, "-f/etc/x"}}},
    {"StandardInput", {"-", kArchive}, {{Rule::ReservedForm, "-"}}},
    {"Parent", {"--dir=..", kArchive}, {{Rule::ReservedForm, "--dir=.."}}},
    {"NotUtf8", {"\xff", kArchive}, {{Rule::ReservedForm, "\xff"}}},
    {"EncodedSurrogate", {"\xed\xa0\x80", kArchive}, {{Rule::ReservedForm, "\xed\xa0\x80"}}},
    {"ArchiveNameEndedByANul", {kArchive + '\0'}, {{Rule::ReservedForm, kArchive + '\0'}}},
    {"LineSeparator", {"a\u2028b", kArchive}, {{Rule::ReservedForm, "a\u2028b"}}},
};

INSTANTIATE_TEST_SUITE_P(Words, VerificationWordsTest, ::testing::ValuesIn(kWords), CaseName());

}  // namespace
