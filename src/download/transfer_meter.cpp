#include "download/transfer_meter.h"

#include <cmath>

namespace {
// How long the speed takes to follow a change by about two thirds.
constexpr double kSmoothingSeconds = 3.0;
}  // namespace

TransferFigures TransferMeter::Measured(TransferFigures figures) {
  Sample(figures.received, Clock::now());
  figures.bytesPerSecond = rate_;
  return figures;
}

void TransferMeter::Reset() { *this = TransferMeter(); }

void TransferMeter::Sample(std::int64_t received, Clock::time_point now) {
  if (!started_) {
    started_ = true;
    lastReceived_ = received;
    lastTime_ = now;
    return;
  }
  const double seconds = std::chrono::duration<double>(now - lastTime_).count();
  if (seconds <= 0.0) return;
  const double latest = static_cast<double>(received - lastReceived_) / seconds;
  // The first rate is taken as it is; later ones are blended in.
  rate_ = rated_ ? rate_ + (latest - rate_) * (1.0 - std::exp(-seconds / kSmoothingSeconds)) : latest;
  rated_ = true;
  lastReceived_ = received;
  lastTime_ = now;
}
