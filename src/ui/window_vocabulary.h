#pragma once
#include <array>

#include <wx/colour.h>
#include <wx/translation.h>

#include "core/master_enums.h"
#include "ui/readable_colour.h"

// How the window shows the wizard's vocabulary, named once: the window
// draws with it, and whatever reads the window (the tests' probe) reads
// with it.

// A row of the progress panel: the stage it shows and its label (a catalog
// key).
struct StageRow {
  Stage stage;
  const char* label;
};

// The rows, top to bottom.
inline constexpr std::array<StageRow, 6> kStageRows = {{
    {Stage::CspDownload, wxTRANSLATE("Download Quenvar CSP")},
    {Stage::IntegrityCheck, wxTRANSLATE("Integrity check")},
    {Stage::CspInstall, wxTRANSLATE("Quenvar CSP + CAdES installation")},
    {Stage::BrowserDownload, wxTRANSLATE("Download browser")},
    {Stage::BrowserInstall, wxTRANSLATE("Install browser")},
    {Stage::PluginTest, wxTRANSLATE("CAdES plug-in test")},
}};

// The states a row shows, in the order of its circles.
inline constexpr std::array<StageState, 4> kRowStates = {StageState::Pending, StageState::InProgress,
                                                         StageState::Succeeded, StageState::Failed};

// A row's state in words, for those who do not see its circle's colour
// (catalog keys), indexed by the state.
inline constexpr std::array<const char*, 4> kStateWords = {wxTRANSLATE("waiting"), wxTRANSLATE("in progress"),
                                                           wxTRANSLATE("succeeded"), wxTRANSLATE("failed")};

// The colours of the message log's success and error lines; other lines
// keep the control's own text colour.
inline wxColour SuccessColour() { return wxColour(0, 128, 0); }
inline wxColour ErrorColour() { return wxColour(255, 51, 51); }
// Those colours as the log shows them on its background: the same on a
// light one, shades readable on a dark one.
inline wxColour LogColour(const wxColour& colour, const wxColour& background) {
  return ReadableOn(colour, background, kTextContrast);
}
