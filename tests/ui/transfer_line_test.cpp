/*
 * Turns fixed figures of a transfer into the line shown to the user and compares the whole text.
 * Each row of the table runs as a test of its own, so a changed rounding, unit or separator fails
 * just the rows that show it.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "ui/transfer_line.h"
#include "harness/case_name.h"

namespace {

struct LineCase {
  const char* name;
  // Rows that stop after the speed leave the coming try and the number of tries at their defaults,
  // which gives a line without the resuming text.
  TransferFigures figures;
  const char* line;
};

class TransferLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(TransferLineTest, SaysHowMuchHowFastAndHowLong) {
  EXPECT_EQ(ComposeTransferLine(GetParam().figures).utf8_string(), GetParam().line);
}

// Units are decimal and the time left rounds up: 72.6 MB at 5.1 MB/s takes 14.2 s and reads 15 s;
// 8000 s is 2 h 13 min 20 s and reads 2 h 14 min. DaysLeft would take 400000 s, about 111 hours.
const LineCase kLines[] = {
    {"NoDownload", {false, 500, 1000, 10.0}, ""},
    {"JustStarted", {true, 0, 85000000, 0.0}, "0 of 85.0 MB"},
    {"Running", {true, 12400000, 85000000, 5100000.0}, "12.4 MB of 85.0 MB \u00b7 5.1 MB/s \u00b7 about 15 s left"},
    {"MinutesLeft", {true, 1000000, 85000000, 500000.0}, "1.0 MB of 85.0 MB \u00b7 500.0 KB/s \u00b7 about 3 min left"},
    {"HoursLeft", {true, 0, 4000000000, 500000.0}, "0 of 4.0 GB \u00b7 500.0 KB/s \u00b7 about 2 h 14 min left"},
    {"SizeUnknown", {true, 3000000, -1, 1500000.0}, "3.0 MB \u00b7 1.5 MB/s"},
    {"AllArrived", {true, 85000000, 85000000, 5100000.0}, "85.0 MB of 85.0 MB \u00b7 5.1 MB/s"},
    // No estimate past 99 hours, however large the declared size.
    {"DaysLeft", {true, 0, 4000000000, 10000.0}, "0 of 4.0 GB \u00b7 10.0 KB/s"},
    {"LargestDeclaredSize", {true, 0, INT64_MAX, 1.0}, "0 of 9223372.0 TB \u00b7 1 B/s"},
    // Waiting to resume after a break: where it stands, and which try comes.
    {"Resuming", {true, 12400000, 85000000, 0.0, 2, 5},
     "12.4 MB of 85.0 MB \u00b7 Connection lost; resuming, try 2 of 5\u2026"},
    {"ResumingOfUnknownSize", {true, 3000000, -1, 0.0, 1, 5}, "3.0 MB \u00b7 Connection lost; resuming, try 1 of 5\u2026"},
};

INSTANTIATE_TEST_SUITE_P(Figures, TransferLineTest, ::testing::ValuesIn(kLines),
                         CaseName());

}  // namespace
