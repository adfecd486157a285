#pragma once
#include <cstdint>

// What a running download has done, for the line under the progress bar.
struct TransferFigures {
  // Whether a download is running; the line is empty otherwise.
  bool active = false;
  std::int64_t received = 0;
  // The size announced by the server, or -1 when it is unknown.
  std::int64_t expected = -1;
  // Smoothed over the last seconds; 0 until it can be told.
  double bytesPerSecond = 0.0;
  // While the download waits to resume after a break: which try comes, of
  // how many; 0 otherwise.
  int resumingTry = 0;
  int resumeTries = 0;
};
