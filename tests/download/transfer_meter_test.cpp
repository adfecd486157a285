#include <gtest/gtest.h>

#include "download/transfer_meter.h"

namespace {

using namespace std::chrono_literals;
using Clock = TransferMeter::Clock;

// Samples every 100 ms with the bytes that arrived in each tenth of a
// second; the speed after the last one.
double SpeedAfter(const std::vector<std::int64_t>& perTick) {
  TransferMeter meter;
  const Clock::time_point start{};
  std::int64_t received = 0;
  meter.Sample(received, start);
  for (size_t i = 0; i < perTick.size(); ++i) {
    received += perTick[i];
    meter.Sample(received, start + (i + 1) * 100ms);
  }
  return meter.GetBytesPerSecond();
}

TEST(TransferMeterTest, NoSpeedBeforeTwoSamples) {
  TransferMeter meter;
  EXPECT_EQ(meter.GetBytesPerSecond(), 0.0);
  meter.Sample(1000, Clock::time_point{});
  EXPECT_EQ(meter.GetBytesPerSecond(), 0.0);
  meter.Sample(5000, Clock::time_point{});
  EXPECT_EQ(meter.GetBytesPerSecond(), 0.0) << "no time passed";
}

TEST(TransferMeterTest, ASteadyTransferShowsItsSpeed) {
  EXPECT_DOUBLE_EQ(SpeedAfter(std::vector<std::int64_t>(50, 100000)), 1e6);
}

TEST(TransferMeterTest, ABurstMovesTheSpeedOnlyALittle) {
  std::vector<std::int64_t> ticks(50, 100000);
  ticks.push_back(1000000);  // ten times as much in one tenth of a second
  const double speed = SpeedAfter(ticks);
  EXPECT_GT(speed, 1e6);
  EXPECT_LT(speed, 1.5e6);
}

TEST(TransferMeterTest, AStallBringsTheSpeedDownWithinSeconds) {
  std::vector<std::int64_t> ticks(50, 100000);
  ticks.insert(ticks.end(), 100, 0);  // ten seconds without a byte
  EXPECT_LT(SpeedAfter(ticks), 0.05e6);
}

TEST(TransferMeterTest, ResetForgetsTheEarlierTransfer) {
  TransferMeter meter;
  meter.Sample(0, Clock::time_point{});
  meter.Sample(1000, Clock::time_point{} + 1s);
  meter.Reset();
  EXPECT_EQ(meter.GetBytesPerSecond(), 0.0);
  meter.Sample(0, Clock::time_point{} + 2s);
  meter.Sample(10, Clock::time_point{} + 3s);
  EXPECT_DOUBLE_EQ(meter.GetBytesPerSecond(), 10.0);
}

}  // namespace
