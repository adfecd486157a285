#pragma once
#include <chrono>
#include <cstdint>

#include "core/transfer_figures.h"

// The speed of a transfer from samples of the bytes received so far,
// smoothed so that it does not jump with every burst: each sample moves the
// speed towards the latest one by how long ago the previous sample was,
// over a few seconds.
class TransferMeter {
 public:
  using Clock = std::chrono::steady_clock;

  void Reset();
  void Sample(std::int64_t received, Clock::time_point now);
  // Bytes per second; 0 until two samples lie apart.
  double GetBytesPerSecond() const { return rate_; }
  // The figures with their speed, from a sample taken now.
  TransferFigures Measured(TransferFigures figures);

 private:
  bool started_ = false;
  bool rated_ = false;
  std::int64_t lastReceived_ = 0;
  Clock::time_point lastTime_{};
  double rate_ = 0.0;
};
