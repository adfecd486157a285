/*
 * Builds the download line from left to right and returns as soon as the figures support no
 * further part: the amounts first, then either the resuming notice or the speed, and last the time
 * left.
 */
#include "ui/transfer_line.h"

#include <cmath>

#include <wx/filename.h>
#include <wx/intl.h>

namespace {

const wxString kSeparator = wxString::FromUTF8(" \xC2\xB7 ");

// A negative count is shown as zero, since the cast to unsigned would make it huge.
wxString Size(std::int64_t bytes) {
  return wxFileName::GetHumanReadableSize(wxULongLong(static_cast<wxULongLong_t>(bytes > 0 ? bytes : 0)), "0", 1,
                                          wxSIZE_CONV_SI);
}

wxString Duration(long seconds) {
  if (seconds < 60) return wxString::Format(_("%ld s"), seconds);
  // Rounded up, so 61 s gives 2 min, and 3541 s gives 60 minutes, which the last line shows as 1 h
  // 0 min.
  const long minutes = (seconds + 59) / 60;
  if (minutes < 60) return wxString::Format(_("%ld min"), minutes);
  return wxString::Format(_("%ld h %ld min"), minutes / 60, minutes % 60);
}

// The text is not ASCII, so the key is built from UTF-8.
wxString ResumingText(const TransferFigures& figures) {
  const wxString format =
      wxGetTranslation(wxString::FromUTF8(wxTRANSLATE("Connection lost; resuming, try %d of %d\u2026")));
  return wxString::Format(format, figures.resumingTry, figures.resumeTries);
}

}  // namespace

wxString ComposeTransferLine(const TransferFigures& figures) {
  if (!figures.active) return wxString();
  const bool sized = figures.expected > 0;
  wxString line =
      sized ? wxString::Format(_("%s of %s"), Size(figures.received), Size(figures.expected)) : Size(figures.received);
  if (figures.resumingTry > 0) return line + kSeparator + ResumingText(figures);
  // Also keeps the division below from a zero speed.
  if (figures.bytesPerSecond <= 0.0) return line;
  line += kSeparator + wxString::Format(_("%s/s"), Size(std::llround(figures.bytesPerSecond)));
  if (!sized || figures.received >= figures.expected) return line;
  const double left = static_cast<double>(figures.expected - figures.received) / figures.bytesPerSecond;
  // Beyond a few days an estimate tells nothing, and it could not be
  // rounded to a whole number of seconds either.
  constexpr double kLongestEstimate = 99 * 3600;
  if (left > kLongestEstimate) return line;
  // Rounded up, so that 0.3 s left reads as 1 s, not 0 s.
  return line + kSeparator + wxString::Format(_("about %s left"), Duration(std::lround(std::ceil(left))));
}
