// The name a download is stored under, from the name its answer suggests,
// and the names that cannot be stored.
#include <string>

#include <gtest/gtest.h>

#include "download/storage_name.h"
#include "harness/case_name.h"

namespace {

struct NameCase {
  const char* name;
  wxString suggested;
  wxString stored;
  // The start of the text that refuses it, or empty where it is stored.
  wxString refusal;
};

const wxString kUnusable = "The server suggested a file name that cannot be used: ";

const NameCase kNames[] = {
    {"Plain", "qvcsp-5.0-linux-amd64.tgz", "qvcsp-5.0-linux-amd64.tgz", ""},
    {"Escaped", "qvcsp%2B5.0.tgz", "qvcsp+5.0.tgz", ""},
    {"EscapedBlank", "qvcsp%205.0.tgz", "qvcsp 5.0.tgz", kUnusable + "qvcsp 5.0.tgz"},
    // Names that tar and the check would read as something else.
    {"RemoteFile", "localhost:qvcsp-5.0.tgz", "localhost:qvcsp-5.0.tgz", kUnusable + "localhost:qvcsp-5.0.tgz"},
    {"StandardInput", "-", "-", kUnusable + "-"},
    {"Option", "--help", "--help", kUnusable + "--help"},
    {"OptionLike", "-x.tgz", "-x.tgz", kUnusable + "-x.tgz"},
    {"DirectoryPartDropped", "../../.bashrc.d/a.tgz", "a.tgz", ""},
    {"EscapedSlashesDropTheDirectory", "..%2F..%2Fa.tgz", "a.tgz", ""},
    // UTF-8 in a header, which the toolkit reads as Latin-1.
    {"Utf8FromTheHeader", wxString("\xD0\xB0.tgz", wxConvISO8859_1), wxString::FromUTF8("\xD0\xB0.tgz"), ""},
    {"DotDot", "..", "", "The server suggested no usable file name."},
    {"EscapedDotDot", "%2E%2E", "", "The server suggested no usable file name."},
    {"Empty", "", "", "The server suggested no usable file name."},
    {"Hidden", ".bashrc", ".bashrc", kUnusable + ".bashrc"},
    // An escaped NUL is kept, so that the name is refused, not cut short.
    {"EscapedNul", "a.tgz%00.sh", wxString("a.tgz") + wxUniChar(0) + ".sh", kUnusable + "a.tgz\\x00.sh"},
    {"RightToLeftOverride", wxString::FromUTF8("a\xE2\x80\xAEhs.tgz"), wxString::FromUTF8("a\xE2\x80\xAEhs.tgz"),
     kUnusable + "a\\u202Ehs.tgz"},
    {"LongerThanTheFileSystemHolds", wxString('a', 256), wxString('a', 256), kUnusable},
    {"AsLongAsTheFileSystemHolds", wxString('a', 255), wxString('a', 255), ""},
};

class StorageNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(StorageNameTest, KeepsTheLastPartAndRefusesWhatCannotBeStored) {
  const NameCase& c = GetParam();
  const wxString stored = storage_name::From(c.suggested);
  EXPECT_EQ(stored, c.stored);
  const wxString problem = storage_name::Problem(stored);
  if (c.refusal.empty()) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_TRUE(problem.StartsWith(c.refusal)) << problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, StorageNameTest, ::testing::ValuesIn(kNames), CaseName());

}  // namespace
