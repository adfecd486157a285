// The small widgets: stage circles, sized texts and the details dialog.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/qvwidgets.h"
#include "ui/stage_state_view.h"

using namespace qvtest;

namespace {

std::string PixelAt(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

std::string Html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

// A frame that the widgets under test live in, destroyed after the test.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "widgets");
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    Settle();
  }
  wxFrame* frame_ = nullptr;
};

struct CircleCase {
  StageState state;
  unsigned char red, green, blue;
};

class CircleTest : public WidgetsTest, public ::testing::WithParamInterface<CircleCase> {};

TEST_P(CircleTest, CircleOfTheStateOnButtonFace) {
  const CircleCase& c = GetParam();
  auto* row = new StageStateView(frame_, "Download Quenvar CSP");
  const wxImage image = row->DrawCircle(c.state).ConvertToImage();
  ASSERT_EQ(image.GetWidth(), 13);
  ASSERT_EQ(image.GetHeight(), 13);
  EXPECT_EQ(PixelAt(image, 6, 6), Html(wxColour(c.red, c.green, c.blue)));
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  // Outside the circle, in the corners, only the background shows.
  for (const wxPoint& p : {wxPoint(0, 0), wxPoint(12, 0), wxPoint(0, 12), wxPoint(12, 12), wxPoint(11, 0),
                           wxPoint(0, 11)}) {
    EXPECT_EQ(PixelAt(image, p.x, p.y), Html(face)) << p.x << "," << p.y;
  }
}

const CircleCase kCircles[] = {
    {StageState::Pending, 192, 192, 192},
    {StageState::InProgress, 255, 255, 0},
    {StageState::Succeeded, 0, 255, 0},
    {StageState::Failed, 255, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(States, CircleTest, ::testing::ValuesIn(kCircles));

TEST_F(WidgetsTest, UnknownStateDrawsNoCircle) {
  auto* row = new StageStateView(frame_, "Integrity check");
  const wxImage image = row->DrawCircle(static_cast<StageState>(9)).ConvertToImage();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(PixelAt(image, 6, 6), Html(face));
}

TEST_F(WidgetsTest, StaticTextKeepsTheWidthOfItsFirstLabel) {
  auto* text = new qv::StaticText(frame_, "By clicking \"Start installation\" you agree to:", 12, 0);
  EXPECT_EQ(text->GetFont().GetPointSize(), 12);
  const wxSize extent = text->GetTextExtent(text->GetLabel());
  EXPECT_GE(text->GetMinSize().x, extent.x);
  text->SetLabel("short");
  EXPECT_GE(text->GetMinSize().x, extent.x) << "the minimum is kept for a shorter label";
}

TEST_F(WidgetsTest, TextCtrlIsSevenLinesHighWhateverItHolds) {
  for (const char* value : {"", "one line", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"}) {
    auto* text = new qv::TextCtrl(frame_, value, wxTE_MULTILINE, 12);
    int lineHeight = 0;
    text->GetTextExtent("W", nullptr, &lineHeight);
    EXPECT_EQ(text->GetFont().GetPointSize(), 12);
    EXPECT_GE(text->GetMinSize().y, 7 * lineHeight) << value;
    EXPECT_LT(text->GetMinSize().y, 8 * lineHeight) << value;
    EXPECT_EQ(text->GetMinSize().x, text->ClientToWindowSize(wxSize(-1, 1)).x) << "the width is left to the layout";
  }
}

TEST_F(WidgetsTest, DetailsDialogFitsAShortText) {
  qv::DetailsDialog dialog(frame_, "Installation details", "Current command:\ntar xf a.tgz\n");
  const wxRect work = wxDisplay(&dialog).GetClientArea();
  EXPECT_LT(dialog.GetSize().x, work.width / 2);
  EXPECT_LT(dialog.GetSize().y, work.height / 2);
  auto* text = dynamic_cast<wxTextCtrl*>(dialog.GetChildren().front());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
  EXPECT_EQ(text->GetFont().GetPointSize(), 10);
  EXPECT_FALSE(text->IsEditable());
  EXPECT_TRUE(text->IsEnabled());
  EXPECT_TRUE(text->HasFlag(wxTE_DONTWRAP));
}

TEST_F(WidgetsTest, DetailsDialogForAHugeTextIsTheWorkArea) {
  wxString log;
  for (int line = 0; line < 2000; ++line) log += wxString('x', 300) + wxString::Format(" %d\n", line);
  qv::DetailsDialog dialog(frame_, "Installation details", log);
  dialog.Show();
  Settle();
  const wxRect work = wxDisplay(&dialog).GetClientArea();
  EXPECT_EQ(dialog.GetSize(), work.GetSize());
  auto* text = dynamic_cast<wxTextCtrl*>(dialog.GetChildren().front());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetValue(), log) << "the whole text, unwrapped and unlimited";
  dialog.Hide();
}

}  // namespace
