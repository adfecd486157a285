#pragma once
#include <chrono>
#include <functional>

#include <wx/filefn.h>
#include <wx/longlong.h>
#include <wx/string.h>
#include <wx/timer.h>

// Looks at a running transfer every few hundredths of a second: whether it
// has stalled, and whether the disk holds what is still to come.
class TransferGuard {
 public:
  explicit TransferGuard(std::function<void()> onLook);

  // How long a transfer may go without a byte (a minute unless a test
  // shortens it).
  void SetStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
  std::chrono::milliseconds StallLimit() const { return stallLimit_; }
  // Starts looking at a new transfer.
  void Watch();
  void Stop() { timer_.Stop(); }
  // Whether nothing arrived for the stall limit; `received` is the
  // transfer's count so far.
  bool Stalled(wxFileOffset received);
  // Whether `dir`'s file system holds `bytes` more with room to spare.
  static bool HasRoomFor(const wxString& dir, wxLongLong bytes);

 private:
  wxTimer timer_;
  std::chrono::milliseconds stallLimit_{std::chrono::minutes(1)};
  wxFileOffset lastReceived_ = 0;
  std::chrono::steady_clock::time_point lastArrival_;
};
