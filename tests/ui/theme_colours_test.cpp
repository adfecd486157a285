// The window's coloured texts and stage circles as the theme (GTK_THEME,
// or GTK's own where it is unset) shows them, measured from its picture: on a dark background each text
// reaches 4.5:1 and each circle 3:1; on a light one the log keeps its green
// and red exactly.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include "core/controller_fixture.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"
#include "ui/readable_colour.h"
#include "ui/stage_state_view.h"
#include "ui/window_vocabulary.h"

using namespace qvtest;

namespace {

using Kind = std::function<bool(const wxColour&)>;

// What a region of the picture shows: its most common colour, and among
// the pixels of one kind the one that stands out most from it (where a
// glyph's stem is whole, anti-aliasing leaves the colour as drawn).
struct Shown {
  wxColour background;
  wxColour foreground;
  double contrast = 0;
};

Shown Measure(const wxImage& image, const wxRect& region, const Kind& ofKind) {
  std::map<unsigned long, int> counts;
  const wxRect inside = region.Intersect(wxRect(image.GetSize()));
  const auto at = [&image](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y)
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) ++counts[at(x, y).GetRGB()];
  Shown shown;
  int most = 0;
  for (const auto& [rgb, count] : counts) {
    if (count <= most) continue;
    most = count;
    shown.background.SetRGB(static_cast<wxUint32>(rgb));
  }
  for (const auto& [rgb, count] : counts) {
    wxColour colour;
    colour.SetRGB(static_cast<wxUint32>(rgb));
    const double contrast = ContrastRatio(colour, shown.background);
    if (!ofKind(colour) || contrast <= shown.contrast) continue;
    shown.contrast = contrast;
    shown.foreground = colour;
  }
  return shown;
}

std::string Html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

wxImage::HSVValue Hsv(const wxColour& c) { return wxImage::RGBtoHSV(wxImage::RGBValue(c.Red(), c.Green(), c.Blue())); }

// Pixels of a colour's hue, whatever their lightness: a shade for a dark
// theme and the anti-aliased edges of its glyphs keep it.
Kind HueOf(const wxColour& colour) {
  const double hue = Hsv(colour).hue;
  return [hue](const wxColour& pixel) {
    const wxImage::HSVValue hsv = Hsv(pixel);
    const double apart = std::fabs(hsv.hue - hue);
    return hsv.saturation > 0.1 && std::min(apart, 1 - apart) < 0.04;
  };
}

// A control's place in the picture of its top-level window.
wxRect InPicture(wxWindow* control) {
  wxRect rect = control->GetScreenRect();
  rect.Offset(-wxGetTopLevelParent(control)->GetScreenPosition());
  return rect;
}

template <class T>
std::vector<T*> Find(wxWindow* window) {
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    if (auto* match = dynamic_cast<T*>(child)) found.push_back(match);
    const std::vector<T*> deeper = Find<T>(child);
    found.insert(found.end(), deeper.begin(), deeper.end());
  }
  return found;
}

wxStaticBitmap* ShownCircle(StageStateView* row) {
  for (auto* circle : Find<wxStaticBitmap>(row))
    if (circle->IsShown()) return circle;
  return nullptr;
}

using ThemeColoursTest = ControllerFixture;

TEST_F(ThemeColoursTest, ColouredTextsAndCirclesReadOnTheThemesBackground) {
  const char* theme = std::getenv("GTK_THEME");
  Create();
  Frame()->ShowErrorMessage("Download failed.", true);
  const std::vector<wxGenericHyperlinkCtrl*> links = Find<wxGenericHyperlinkCtrl>(Frame());
  ASSERT_EQ(links.size(), 3u);
  // Shown as the control shows a link once it was opened.
  links[2]->SetVisited(true);
  links[2]->SetForegroundColour(links[2]->GetVisitedColour());
  Frame()->DisplayStageState(Stage::CspDownload, StageState::Succeeded, 1.0);
  Frame()->DisplayStageState(Stage::IntegrityCheck, StageState::Failed, -1);
  Frame()->DisplayStageState(Stage::CspInstall, StageState::InProgress, -1);
  const wxImage picture(SaveScreenshot(Frame(), std::string("window-theme-") + (theme != nullptr ? theme : "default")));
  ASSERT_TRUE(picture.IsOk());

  const wxRect log = InPicture(window->MessageArea());
  const Shown green = Measure(picture, log, HueOf(SuccessColour()));
  const Shown red = Measure(picture, log, HueOf(ErrorColour()));
  const Shown link = Measure(picture, InPicture(links[0]), HueOf(links[0]->GetNormalColour()));
  const Shown visited = Measure(picture, InPicture(links[2]), HueOf(links[2]->GetVisitedColour()));
  for (const Shown* shown : {&green, &red, &link, &visited}) ASSERT_GT(shown->contrast, 1.0) << "a coloured text not seen";
  if (IsDarkBackground(green.background)) {
    EXPECT_GE(green.contrast, kTextContrast) << "green " << Html(green.foreground);
    EXPECT_GE(red.contrast, kTextContrast) << "red " << Html(red.foreground);
  } else {
    EXPECT_EQ(Html(green.foreground), Html(SuccessColour()));
    EXPECT_EQ(Html(red.foreground), Html(ErrorColour()));
  }
  if (IsDarkBackground(link.background)) {
    EXPECT_GE(link.contrast, kTextContrast) << "link " << Html(link.foreground);
    EXPECT_GE(visited.contrast, kTextContrast) << "visited " << Html(visited.foreground);
  }

  // The first four rows: succeeded, failed, in progress and waiting.
  const std::vector<StageStateView*> rows = Find<StageStateView>(Frame());
  ASSERT_GE(rows.size(), 4u);
  for (size_t row = 0; row < 4; ++row) {
    wxStaticBitmap* circle = ShownCircle(rows[row]);
    ASSERT_NE(circle, nullptr);
    // With a margin around it, the background outnumbers the circle.
    const Shown shown = Measure(picture, InPicture(circle).Inflate(6), [](const wxColour&) { return true; });
    // The rows lie on a background as dark as the log's.
    ASSERT_EQ(IsDarkBackground(shown.background), IsDarkBackground(green.background)) << "row " << row;
    if (IsDarkBackground(shown.background)) {
      EXPECT_GE(shown.contrast, kGraphicContrast) << "circle of row " << row << " " << Html(shown.foreground);
    }
  }
}

}  // namespace
