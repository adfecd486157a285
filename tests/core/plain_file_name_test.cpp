// The rule for the names of downloaded files, which the wizard stores and
// root hands to tar: the same in every locale, as root sets none.
#include <string>

#include <gtest/gtest.h>

#include "core/plain_file_name.h"
#include "harness/case_name.h"

namespace {

struct NameCase {
  const char* name;
  // A std::string and not a character pointer, as one name holds a zero byte and has to keep what
  // follows it.
  std::string fileName;
  bool plain;
};

class PlainFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFileNameTest, TakesLettersDigitsAndFewMarks) {
  EXPECT_EQ(IsPlainFileName(GetParam().fileName), GetParam().plain);
}

// The marks in "a._+-~" are fine after a letter, but a leading dot, dash or tilde is refused.
// Length counts in bytes: 255 pass, 256 do not. The Nul case gives its length of 9 (5 + 1 + 3),
// since the literal alone would end at "a.tgz" and be plain. The last literal is split because "b"
// is a hex digit and would join the escape before it.
const NameCase kNames[] = {
    {"Archive", "qvcsp-5.1.2000-linux-amd64.tgz", true},
    {"Package", "yandex-browser-corp_25.2.0.100-1_amd64.deb", true},
    {"EveryMark", "a._+-~", true},
    {"Cyrillic", "\xD0\xBA\xD1\x80\xD0\xB8\xD0\xBF\xD1\x82\xD0\xBE-5.tgz", true},
    {"Han", "\xE5\x90\x8D.tgz", true},
    {"ArabicIndicDigitFirst", "\xD9\xA3.tgz", true},
    {"AsLongAsAllowed", std::string(255, 'a'), true},
    {"TooLong", std::string(256, 'a'), false},
    // 128 letters, 256 bytes.
    {"TooManyBytes", [] { std::string k; for (int i = 0; i < 128; ++i) k += "\xD0\xBA"; return k; }(), false},
    {"Empty", "", false},
    {"StandardInput", "-", false},
    {"Option", "--help", false},
    {"OptionLike", "-x.tgz", false},
    {"RemoteFile", "localhost:x.tgz", false},
    {"Hidden", ".profile", false},
    {"TildeFirst", "~x", false},
    {"Blank", "a b.tgz", false},
    {"Slash", "a/b", false},
    {"Nul", std::string("a.tgz\0.sh", 9), false},
    {"NotUtf8", "a\xFF.tgz", false},
    {"RightToLeftOverride", "a\xE2\x80\xAEhs.tgz", false},
    {"CombiningMark", "e\xCC\x81.tgz", false},
    {"FullwidthColon", "a\xEF\xBC\x9A" "b", false},
};

INSTANTIATE_TEST_SUITE_P(Names, PlainFileNameTest, ::testing::ValuesIn(kNames), CaseName());

}  // namespace
