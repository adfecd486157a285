// The small widgets: stage circles, sized texts and the details dialog.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "harness/user_input.h"
#include "harness/wait.h"
#include "system/process/child_process.h"
#include "system/process/owned_child.h"
#include "ui/qvwidgets.h"
#include "ui/stage_state_view.h"

using namespace qvtest;

namespace {

// Gives the pixel as #RRGGBB text, so a failed comparison prints both colours readably.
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
    // A frame's Destroy() only schedules its deletion, so events must still run afterwards for it
    // to go before the next test. Its child widgets go with it, which is why the tests never
    // delete them.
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

// The bitmap is 13 pixels wide and high, so pixel 6 has six neighbours on either side and (6, 6)
// is the exact centre.
TEST_P(CircleTest, CircleOfTheStateOnButtonFace) {
  const CircleCase& c = GetParam();
  auto* row = new StageStateView(frame_, "Download Quenvar CSP");
  const wxImage image = row->DrawCircle(c.state).ConvertToImage();
  ASSERT_EQ(image.GetWidth(), 13);
  ASSERT_EQ(image.GetHeight(), 13);
  EXPECT_EQ(PixelAt(image, 6, 6), Html(wxColour(c.red, c.green, c.blue)));
  // The background depends on the running theme, so it is asked for here instead of being written
  // as a fixed colour.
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

// Without a name generator the cases are named by their index, so reordering the table renames
// them: 0 is Pending, 3 is Failed.
INSTANTIATE_TEST_SUITE_P(States, CircleTest, ::testing::ValuesIn(kCircles));

// The value 9 matches none of the states in the table above. The call must still return a valid
// bitmap, with bare background even at its centre.
TEST_F(WidgetsTest, UnknownStateDrawsNoCircle) {
  auto* row = new StageStateView(frame_, "Integrity check");
  const wxImage image = row->DrawCircle(static_cast<StageState>(9)).ConvertToImage();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(PixelAt(image, 6, 6), Html(face));
}

TEST_F(WidgetsTest, StaticTextKeepsTheWidthOfItsFirstLabel) {
  auto* text = new qv::StaticText(frame_, "By clicking \"Start installation\" you agree to:", 12, 0);
  EXPECT_EQ(text->GetFont().GetPointSize(), 12);
  // Measured before the label changes, because the last check needs the width of the first text.
  const wxSize extent = text->GetTextExtent(text->GetLabel());
  EXPECT_GE(text->GetMinSize().x, extent.x);
  text->SetLabel("short");
  EXPECT_GE(text->GetMinSize().x, extent.x) << "the minimum is kept for a shorter label";
}

// The upper bound leaves less than one line for borders and padding: with lines of 20 pixels the
// minimum height must be from 140 to 159.
TEST_F(WidgetsTest, TextCtrlIsSevenLinesHighWhateverItHolds) {
  for (const char* value : {"", "one line", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"}) {
    auto* text = new qv::TextCtrl(frame_, value, wxTE_MULTILINE, 12);
    int lineHeight = 0;
    text->GetTextExtent("W", nullptr, &lineHeight);
    EXPECT_EQ(text->GetFont().GetPointSize(), 12);
    EXPECT_GE(text->GetMinSize().y, 7 * lineHeight) << value;
    EXPECT_LT(text->GetMinSize().y, 8 * lineHeight) << value;
    // A width of -1 means unspecified and passes through the conversion unchanged; the height of 1
    // is dropped by taking only x.
    EXPECT_EQ(text->GetMinSize().x, text->ClientToWindowSize(wxSize(-1, 1)).x) << "the width is left to the layout";
  }
}

TEST_F(WidgetsTest, DetailsDialogFitsAShortText) {
  qv::DetailsDialog dialog(frame_, "Installation details", "Current command:\ntar xf a.tgz\n");
  const wxRect work = wxDisplay(&dialog).GetClientArea();
  EXPECT_LT(dialog.GetSize().x, work.width / 2);
  EXPECT_LT(dialog.GetSize().y, work.height / 2);
  // The text control must stay the dialog's first child. Were another control created before it,
  // the cast would give null and the test would stop at the assertion.
  auto* text = dynamic_cast<wxTextCtrl*>(dialog.GetChildren().front());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetFont().GetFamily(), wxFONTFAMILY_TELETYPE);
  EXPECT_EQ(text->GetFont().GetPointSize(), 10);
  EXPECT_FALSE(text->IsEditable());
  // Read-only but not disabled, so the user can still select and scroll the text.
  EXPECT_TRUE(text->IsEnabled());
  EXPECT_TRUE(text->HasFlag(wxTE_DONTWRAP));
}

// The log has 2000 lines of over 300 characters, about 610,000 in all, too wide and too high for
// the screen, so both dimensions have to be held to the work area.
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

// The details as a user hands them on: with a real click on the dialog's
// buttons.
class DetailsHandOnTest : public WidgetsTest {
 protected:
  // The base class goes first because its frame is the dialog's parent.
  void SetUp() override {
    WidgetsTest::SetUp();
    dialog_ = new qv::DetailsDialog(frame_, "Installation details", Details());
    dialog_->Show();
    Settle();
    // mkdtemp writes the generated name over the X characters, so it needs a writable array, not a
    // pointer to a literal.
    char scratch[] = "/tmp/qvdetails.XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    scratch_ = scratch;
  }
  // Undoes the set-up in reverse: the dialog goes before the frame that owns it, and the events
  // the base class runs at the end serve both deletions.
  void TearDown() override {
    dialog_->Destroy();
    std::filesystem::remove_all(scratch_);
    WidgetsTest::TearDown();
  }
  // Quotes, Cyrillic, a tab and a missing final line feed each show up if the text is converted or
  // tidied on its way out. FromUTF8 keeps the literal independent of the locale.
  static wxString Details() {
    return wxString::FromUTF8("Current command:\ntar xf \"архив 5.0.tgz\"\nOutput:\nпакет не найден\n\tstatus 112");
  }
  // The search is limited to the dialog, as standard ids may be used in other windows too. It
  // gives null when there is no such button.
  wxWindow* Button(int id) const { return wxWindow::FindWindowById(id, dialog_); }

  qv::DetailsDialog* dialog_ = nullptr;
  std::string scratch_;
};

// What another program reads from the clipboard. This one owns the
// selection and must keep answering, so the reader runs beside the event
// loop.
std::string ClipboardText() {
  // Nobody is told of its end: the test waits for it and reads the result.
  OwnedChild reader(nullptr);
  // A reader that cannot start yields a text that differs from the details, so the caller's
  // comparison fails and names the cause.
  if (!reader.Renew().Start({"xclip", "-selection", "clipboard", "-o"})) return "(xclip did not start)";
  // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning void.
  EXPECT_TRUE(WaitFor(
      "xclip to read the clipboard", [&] { return !reader.IsRunning(); }, 10s));
  return reader.Get()->Result().OutputText().utf8_string();
}

TEST_F(DetailsHandOnTest, CopyPutsTheWholeTextOnTheClipboard) {
  Click(Button(wxID_COPY));
  // The reader's output comes back line by line, each ending in a line feed.
  EXPECT_EQ(ClipboardText(), Details().utf8_string() + "\n");
}

// Checks what the file chooser suggests, and cancels it.
class ExpectDatedSuggestion : public wxExpectModalBase<wxFileDialog> {
 protected:
  // Called in place of showing the chooser; the returned id is what the dialog's caller gets as
  // the user's answer.
  int OnInvoked(wxFileDialog* chooser) const override {
    EXPECT_EQ(chooser->GetFilename(), "quenvar-master-details-" + wxDateTime::Today().FormatISODate() + ".txt");
    EXPECT_TRUE(chooser->HasFlag(wxFD_SAVE));
    EXPECT_TRUE(chooser->HasFlag(wxFD_OVERWRITE_PROMPT));
    return wxID_CANCEL;
  }
};

TEST_F(DetailsHandOnTest, SaveOffersADatedNameAndWritesNothingWhenCancelled) {
  // The macro also fails the test if the click opens no file chooser.
  wxTEST_DIALOG(Click(Button(wxID_SAVE)), ExpectDatedSuggestion());
  EXPECT_TRUE(std::filesystem::is_empty(scratch_));
}

// The chooser's answer is written as it is: the toolkit's test hook cannot
// give a GTK chooser a path, so the writing is driven here directly.
TEST_F(DetailsHandOnTest, TheChosenFileHoldsExactlyTheText) {
  // The Cyrillic file name tests the conversion of the path along with that of the contents.
  const std::string path = scratch_ + "/детали.txt";
  EXPECT_TRUE(dialog_->SaveTo(wxString::FromUTF8(path)));
  std::ifstream saved(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, Details().utf8_string()) << "exactly the text, in UTF-8";
}

// Expects the error message that names a path, and closes it.
class ExpectErrorNaming : public wxExpectModalBase<wxMessageDialog> {
 public:
  explicit ExpectErrorNaming(const std::string& path) : path_(path) {}

 protected:
  int OnInvoked(wxMessageDialog* message) const override {
    // The whole message is compared, so the path must appear in full and unaltered.
    EXPECT_EQ(message->GetMessage().utf8_string(), "The details could not be saved to " + path_ + ".");
    return wxID_OK;
  }

 private:
  std::string path_;
};

TEST_F(DetailsHandOnTest, ASaveThatFailsSaysWhere) {
  // The directory "missing" is never created, so opening the file fails whatever rights the test
  // runs with.
  const std::string path = scratch_ + "/missing/details.txt";
  // Starts as true so that the check below passes only if SaveTo itself returned false.
  bool saved = true;
  wxTEST_DIALOG(saved = dialog_->SaveTo(wxString::FromUTF8(path)), ExpectErrorNaming(path));
  EXPECT_FALSE(saved);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
