#pragma once
#include <wx/string.h>

#include "core/transfer_figures.h"

// The line under the progress bar during a download, in the user's
// language and units: what has arrived of how much, the speed and the time
// left ("12.4 MB of 85.0 MB · 5.1 MB/s · about 15 s left"); without a known
// size, what has arrived and the speed. Empty when no download runs.
wxString ComposeTransferLine(const TransferFigures& figures);
