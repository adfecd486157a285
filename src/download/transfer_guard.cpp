#include "download/transfer_guard.h"

#include <utility>

namespace {

constexpr int kLookMs = 50;
// Downloads stop this far short of filling the disk, which would leave
// other programs no room.
constexpr long kSpaceReserve = 16 * 1024 * 1024;

}  // namespace

TransferGuard::TransferGuard(std::function<void()> onLook) {
  timer_.Bind(wxEVT_TIMER, [look = std::move(onLook)](wxTimerEvent&) { look(); });
}

void TransferGuard::Watch() {
  lastReceived_ = 0;
  lastArrival_ = std::chrono::steady_clock::now();
  timer_.Start(kLookMs);
}

bool TransferGuard::Stalled(wxFileOffset received) {
  const auto now = std::chrono::steady_clock::now();
  if (received != lastReceived_) {
    lastReceived_ = received;
    lastArrival_ = now;
    return false;
  }
  return now - lastArrival_ >= stallLimit_;
}

bool TransferGuard::HasRoomFor(const wxString& dir, wxLongLong bytes) {
  wxLongLong free;
  if (!wxGetDiskSpace(dir, nullptr, &free)) return true;
  // Subtracted, not added: a declared length can be as large as the type.
  return free >= kSpaceReserve && free - kSpaceReserve >= bytes;
}
