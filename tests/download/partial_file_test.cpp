// What a response is to the stored part of a file: the rules that keep a
// resume from splicing another version, or another place, onto it.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "download/partial_file.h"
#include "harness/case_name.h"

namespace {

using Verdict = PartialFile::Verdict;

struct JudgeCase {
  const char* name;
  // The first response, which stored 1000 bytes of the file.
  BodyHeaders first;
  // The answer to the request for the rest.
  BodyHeaders answer;
  bool askedForRest;
  Verdict verdict;
};

const wxString kTag = "\"5f1e-2dc6c0\"";
const wxString kDate = "Tue, 15 Dec 2026 10:00:00 GMT";
// When the answers were made: an hour after the file's date.
const wxString kAnswered = "Tue, 15 Dec 2026 11:00:00 GMT";
const BodyHeaders kWhole{200, kTag, kDate, "", 3000000, kAnswered};
const BodyHeaders kWholeDated{200, "W/\"weak\"", kDate, "", 3000000, kAnswered};
// A first answer that told no length.
const BodyHeaders kWholeOfUnknownLength{200, kTag, kDate, "", -1, kAnswered};

// A part whose body holds the 2999000 bytes from the 1000th unless told
// otherwise.
BodyHeaders Part(const wxString& range, const wxString& tag = kTag, const wxString& date = kDate,
                 wxFileOffset length = 2999000) {
  return BodyHeaders{206, tag, date, range, length, kAnswered};
}

// Takes a whole body as a request's arrives: begun by its headers, then
// written in pieces.
bool Take(PartialFile& file, Verdict verdict, const BodyHeaders& headers, const std::string& body) {
  if (!file.Begin(verdict, headers)) return false;
  for (size_t at = 0; at < body.size(); at += 2)
    if (!file.Write(body.data() + at, std::min<size_t>(2, body.size() - at))) return false;
  return true;
}

std::string Contents(const wxString& path) {
  std::ifstream in(path.utf8_string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PartialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "partial-file-test";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) left.push_back(entry.path().filename());
    return left;
  }

  std::filesystem::path dir_;
};

class JudgeTest : public PartialFileTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(JudgeTest, AppendsOnlyTheRestOfTheSameVersion) {
  const JudgeCase& c = GetParam();
  PartialFile file;
  ASSERT_TRUE(file.Create(dir_.string()));
  ASSERT_TRUE(Take(file, Verdict::Replace, c.first, std::string(1000, 'x')));
  EXPECT_TRUE(file.CanAskForRest());
  EXPECT_EQ(file.Judge(c.answer, c.askedForRest), c.verdict);
}

const JudgeCase kJudged[] = {
    {"TheRest", kWhole, Part("bytes 1000-2999999/3000000"), true, Verdict::Append},
    {"TheRestOfUnknownLength", kWhole, Part("bytes 1000-2999999/*"), true, Verdict::Append},
    {"TheWholeFileAgain", kWhole, {200, kTag, kDate, "", 3000000, kAnswered}, true, Verdict::Replace},
    {"AnotherVersionWhole", kWhole, {200, "\"other\"", kDate, "", 2000, kAnswered}, true, Verdict::Replace},
    {"StartingElsewhere", kWhole, Part("bytes 0-2999999/3000000"), true, Verdict::StartOver},
    {"StartingLater", kWhole, Part("bytes 2000-2999999/3000000"), true, Verdict::StartOver},
    {"AnotherTag", kWhole, Part("bytes 1000-2999999/3000000", "\"other\""), true, Verdict::StartOver},
    {"NoTag", kWhole, Part("bytes 1000-2999999/3000000", ""), true, Verdict::StartOver},
    {"AnotherLength", kWhole, Part("bytes 1000-3999999/4000000"), true, Verdict::StartOver},
    {"Unsatisfiable", kWhole, {416, "", "", "bytes */3000000", 0, ""}, true, Verdict::StartOver},
    {"MalformedRange", kWhole, Part("bytes 1000-/3000000"), true, Verdict::StartOver},
    {"RangeEndingBeforeItStarts", kWhole, Part("bytes 1000-999/3000000"), true, Verdict::StartOver},
    {"SignedRange", kWhole, Part("bytes +1000-2999999/3000000"), true, Verdict::StartOver},
    {"OtherUnit", kWhole, Part("items 1000-2999999/3000000"), true, Verdict::StartOver},
    // A weak tag may not condition a range: the date is the validator.
    {"SameDate", kWholeDated, Part("bytes 1000-2999999/3000000", "W/\"weak\""), true, Verdict::Append},
    {"AnotherDate", kWholeDated, Part("bytes 1000-2999999/3000000", "W/\"weak\"", "Wed, 16 Dec 2026 10:00:00 GMT"),
     true, Verdict::StartOver},
    // The part must end where the file does, and its body hold it exactly.
    {"EndingBeforeTheFile", kWhole, Part("bytes 1000-2999998/3000000", kTag, kDate, 2998999), true,
     Verdict::StartOver},
    {"EndingBeforeTheFileOfUnknownLength", kWholeOfUnknownLength,
     Part("bytes 1000-2999998/3000000", kTag, kDate, 2998999), true, Verdict::StartOver},
    {"EndingBeforeTheFileItsPartLeavesUntold", kWhole, Part("bytes 1000-2999998/*", kTag, kDate, 2998999), true,
     Verdict::StartOver},
    {"BodyShorterThanThePart", kWhole, Part("bytes 1000-2999999/3000000", kTag, kDate, 2998000), true,
     Verdict::StartOver},
    {"BodyLongerThanThePart", kWhole, Part("bytes 1000-2999999/3000000", kTag, kDate, 3000000), true,
     Verdict::StartOver},
    {"BodyOfUntoldLength", kWhole, Part("bytes 1000-2999999/3000000", kTag, kDate, -1), true, Verdict::Append},
    {"TheRestOfAFileOfUnknownLength", kWholeOfUnknownLength, Part("bytes 1000-2999999/3000000"), true,
     Verdict::Append},
    {"ErrorStatus", kWhole, {403, "", "", "", 0, ""}, true, Verdict::NotTheFile},
    // A part that nobody asked for is no file.
    {"PartUnasked", kWhole, Part("bytes 1000-2999999/3000000"), false, Verdict::NotTheFile},
    {"UnsatisfiableUnasked", kWhole, {416, "", "", "", 0, ""}, false, Verdict::NotTheFile},
};

INSTANTIATE_TEST_SUITE_P(Answers, JudgeTest, ::testing::ValuesIn(kJudged), CaseName());

// The length of a file whose first answer told none is the part's total.
TEST_F(PartialFileTest, APartTellsTheLengthTheFirstAnswerDidNot) {
  PartialFile file;
  ASSERT_TRUE(file.Create(dir_.string()));
  ASSERT_TRUE(Take(file, Verdict::Replace, kWholeOfUnknownLength, std::string(1000, 'x')));
  EXPECT_EQ(file.Total(), -1);
  const BodyHeaders part = Part("bytes 1000-2999999/3000000");
  ASSERT_EQ(file.Judge(part, true), Verdict::Append);
  ASSERT_TRUE(Take(file, Verdict::Append, part, "abc"));
  EXPECT_EQ(file.Total(), 3000000);
}

struct DateCase {
  const char* name;
  wxString etag;
  wxString lastModified;
  wxString date;
  bool resumable;
};

class DateTest : public PartialFileTest, public ::testing::WithParamInterface<DateCase> {};

// A date stands for a version only when the file had gone unchanged a
// minute when the answer was made (RFC 9110, 13.1.5); else the whole file
// is asked for anew.
TEST_P(DateTest, ConditionsTheRestOnlyWhenStrong) {
  const DateCase& c = GetParam();
  PartialFile file;
  ASSERT_TRUE(file.Create(dir_.string()));
  ASSERT_TRUE(Take(file, Verdict::Replace, {200, c.etag, c.lastModified, "", 3000000, c.date}, "0123456789"));
  EXPECT_EQ(file.CanAskForRest(), c.resumable);
}

const DateCase kDates[] = {
    {"AnHourOld", "", kDate, kAnswered, true},
    {"AMinuteOld", "", kDate, "Tue, 15 Dec 2026 10:01:00 GMT", true},
    {"FiftyNineSecondsOld", "", kDate, "Tue, 15 Dec 2026 10:00:59 GMT", false},
    {"ChangedAsAnswered", "", kDate, kDate, false},
    {"LaterThanTheAnswer", "", kAnswered, kDate, false},
    {"AnswerUndated", "", kDate, "", false},
    {"AnswerDateUnreadable", "", kDate, "yesterday", false},
    {"DateUnreadable", "", "Tuesday", kAnswered, false},
    {"WeakTagAndFreshDate", "W/\"weak\"", kDate, kDate, false},
    {"StrongTagAndFreshDate", kTag, kDate, kDate, true},
};

INSTANTIATE_TEST_SUITE_P(Dates, DateTest, ::testing::ValuesIn(kDates), CaseName());

TEST_F(PartialFileTest, WithoutAValidatorTheRestIsNeverAskedFor) {
  PartialFile file;
  ASSERT_TRUE(file.Create(dir_.string()));
  ASSERT_TRUE(Take(file, Verdict::Replace, BodyHeaders{200, "", "", "", 10, ""}, "0123456789"));
  EXPECT_FALSE(file.CanAskForRest());
}

// The rest goes after what is stored; a whole file replaces it.
TEST_F(PartialFileTest, TakesBodiesAsTheVerdictSays) {
  PartialFile file;
  ASSERT_TRUE(file.Create(dir_.string()));
  ASSERT_TRUE(Take(file, Verdict::Replace, kWhole, "abc"));
  ASSERT_TRUE(Take(file, Verdict::Append, Part("bytes 3-5/3000000"), "def"));
  EXPECT_EQ(Contents(file.Path()), "abcdef");
  EXPECT_EQ(file.Stored(), 6);
  EXPECT_EQ(file.Total(), 3000000);
  // Shorter than what it replaces: nothing of the old file is left after it.
  ASSERT_TRUE(Take(file, Verdict::Replace, {200, "\"new\"", "", "", 2, ""}, "xy"));
  EXPECT_EQ(Contents(file.Path()), "xy");
  EXPECT_EQ(file.Total(), 2);
  EXPECT_FALSE(Take(file, Verdict::NotTheFile, kWhole, "zz"));
  EXPECT_FALSE(Take(file, Verdict::StartOver, kWhole, "zz"));
  EXPECT_EQ(Contents(file.Path()), "xy");
  EXPECT_EQ(file.Stored(), 2);
}

TEST_F(PartialFileTest, TheFileGoesWithTheObjectUnlessMoved) {
  {
    PartialFile dropped;
    ASSERT_TRUE(dropped.Create(dir_.string()));
    EXPECT_TRUE(std::filesystem::exists(dropped.Path().utf8_string()));
    PartialFile moved;
    ASSERT_TRUE(moved.Create(dir_.string()));
    ASSERT_TRUE(Take(moved, Verdict::Replace, kWhole, "abc"));
    ASSERT_TRUE(moved.MoveTo((dir_ / "qvcsp.tgz").string()));
    EXPECT_EQ(moved.Stored(), 0) << "a moved file is no longer the object's";
    PartialFile refused;
    ASSERT_TRUE(refused.Create(dir_.string()));
    EXPECT_FALSE(refused.MoveTo((dir_ / "qvcsp.tgz").string())) << "never over an existing file";
  }
  EXPECT_EQ(Left(), std::vector<std::string>{"qvcsp.tgz"});
}

}  // namespace
