// The main window as its user meets it: inputs, the log, the stage column,
// the progress bar, the prompts in the action button and the close question.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/hyperlink.h>
#include <wx/iconbndl.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/window.h>

#include "build_settings.h"
#include "core/controller_fixture.h"
#include "harness/layout_checks.h"
#include "harness/enum_names.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"
#include "ui/qv_details_dialog.h"
#include "harness/case_name.h"

using namespace qvtest;

namespace {

using MainWindowTest = ControllerFixture;

// The first field is the text pasted into the name entry, not a title for the case, and it can be
// empty or Cyrillic. The suite is therefore instantiated without CaseName(), and the test
// framework numbers the cases.
struct CredentialsCase {
  const char* name;
  const char* email;
  bool enabled;
};

// ControllerFixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class StartButtonTest : public ControllerFixture, public ::testing::WithParamInterface<CredentialsCase> {};

TEST_P(StartButtonTest, EnabledExactlyWhenBothEntriesHoldText) {
  const CredentialsCase& c = GetParam();
  Create();
  // The table holds UTF-8, and the Cyrillic row would depend on the locale if the plain char
  // pointer were converted implicitly.
  PasteInto(window->NameEntry(), wxString::FromUTF8(c.name));
  PasteInto(window->EmailEntry(), wxString::FromUTF8(c.email));
  EXPECT_EQ(window->StartButton()->IsEnabled(), c.enabled);
}

// One filled entry is not enough. Blanks count as text, and so does an e-mail entry that is no
// address: the button looks at whether there is text, not at what it says.
const CredentialsCase kCredentials[] = {
    {"", "", false},          {"Ivan", "", false},      {"", "ivan@example.org", false},
    {"Ivan", "ivan@example.org", true}, {"  ", " ", true}, {"Иван", "иван@пример.рф", true},
    {"Ivan", "not an address", true},
};

INSTANTIATE_TEST_SUITE_P(Credentials, StartButtonTest, ::testing::ValuesIn(kCredentials));

TEST_F(MainWindowTest, TypingAndClearingTheCredentialsTogglesTheStartButton) {
  Create();
  EXPECT_FALSE(window->StartButton()->IsEnabled()) << "disabled at start-up although a browser is chosen";
  ASSERT_TRUE(TypeInto(window->NameEntry(), "Ivan Petrov"));
  EXPECT_FALSE(window->StartButton()->IsEnabled());
  ASSERT_TRUE(TypeInto(window->EmailEntry(), "ivan@example.org"));
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  // Focus and selection come first so that a single Backspace takes out the whole name rather than
  // its last letter.
  window->NameEntry()->SetFocus();
  window->NameEntry()->SelectAll();
  PressKey(WXK_BACK);
  // The key takes effect through the event loop, so the button is read once the entry is really
  // empty. If that never happens the test stops here, since the last check would then say nothing
  // about the button.
  ASSERT_TRUE(WaitFor(
      "the name entry emptied", [&] { return window->NameEntry()->IsEmpty(); }, 5s));
  EXPECT_FALSE(window->StartButton()->IsEnabled());
}

TEST_F(MainWindowTest, StartButtonPressedOnceLocksTheInputs) {
  Create();
  StartRun(BrowserOption::Yandex);
  EXPECT_FALSE(window->StartButton()->IsEnabled());
  EXPECT_FALSE(window->NameEntry()->IsEnabled());
  EXPECT_FALSE(window->EmailEntry()->IsEnabled());
  EXPECT_FALSE(window->BrowserChoice()->IsEnabled());
  // The button is disabled by now, so this click must have no effect. The one call expected in the
  // model's list is the one the run itself made.
  Click(window->StartButton());
  EXPECT_EQ(model->calls.size(), 1u) << "a second press started another run";
}

TEST_F(MainWindowTest, ChoosingNothingHidesTheBrowserStages) {
  Create();
  // The choice is addressed by index throughout this test: 0 is no browser, 1 the preselected one
  // and 2 the other browser. Reordering the entries breaks the calls to Choose below.
  EXPECT_EQ(window->BrowserChoice()->GetSelection(), 1) << "Yandex Browser is preselected";
  Choose(window->BrowserChoice(), 0);
  EXPECT_EQ(controller->GetBrowserChoice(), BrowserOption::Nothing);
  EXPECT_FALSE(window->RowShown(Stage::BrowserDownload));
  EXPECT_FALSE(window->RowShown(Stage::BrowserInstall));
  EXPECT_TRUE(window->RowShown(Stage::PluginTest));
  // Hidden rows still take their state and show it again later.
  Frame()->DisplayStageState(Stage::BrowserInstall, StageState::Failed, 0.0);
  Choose(window->BrowserChoice(), 2);
  EXPECT_EQ(controller->GetBrowserChoice(), BrowserOption::Falkett);
  EXPECT_TRUE(window->RowShown(Stage::BrowserDownload));
  EXPECT_EQ(window->RowState(Stage::BrowserInstall), F);
  // The install row is hidden again while it still holds its failed state. Without that leftover,
  // the check after StartRun could not tell a reset of hidden rows from rows that had nothing to
  // reset.
  Choose(window->BrowserChoice(), 0);
  StartRun(BrowserOption::Nothing);
  EXPECT_EQ(window->RowStates(), (Rows{I, P, P, P, P, P})) << "a new run resets hidden rows too";
  EXPECT_FALSE(window->RowShown(Stage::BrowserInstall));
}

TEST_F(MainWindowTest, StageRowsShowTheirStateAndGreyPendingNames) {
  Create();
  EXPECT_EQ(window->RowStates(), (Rows{P, P, P, P, P, P}));
  // The casts rely on the stages having the consecutive values 1 to 6, in step with the six rows.
  // A new stage needs this bound and the row lists changed.
  for (int stage = 1; stage <= 6; ++stage) EXPECT_FALSE(window->RowLabelEnabled(static_cast<Stage>(stage)));
  Frame()->DisplayStageState(Stage::CspDownload, StageState::InProgress, 0.0);
  EXPECT_EQ(window->RowStates(), (Rows{I, P, P, P, P, P}));
  EXPECT_TRUE(window->RowLabelEnabled(Stage::CspDownload));
  EXPECT_FALSE(window->RowLabelEnabled(Stage::IntegrityCheck));
  Frame()->DisplayStageState(Stage::CspDownload, StageState::Failed, 0.0);
  EXPECT_EQ(window->RowState(Stage::CspDownload), F);
  // Going back to pending must also grey the name again, not just change the state shown.
  Frame()->DisplayStageState(Stage::CspDownload, StageState::Pending, 0.0);
  EXPECT_EQ(window->RowState(Stage::CspDownload), P);
  EXPECT_FALSE(window->RowLabelEnabled(Stage::CspDownload));
  // The row is pending at this point, so it must still be pending after a value the window does
  // not know.
  Frame()->DisplayStageState(Stage::CspDownload, static_cast<StageState>(7), 0.0);
  EXPECT_EQ(window->RowState(Stage::CspDownload), P) << "an unknown state changes nothing";
}

// The gauge field is the value expected on the bar after one stage update, starting from a bar set
// to 42.
struct ProgressCase {
  StageState state;
  double progress;
  int gauge;
};

class ProgressBarTest : public ControllerFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressBarTest, ShowsTheFractionDone) {
  const ProgressCase& c = GetParam();
  Create();
  // 42 is a marker that none of the fractions in the table would produce. A row that expects 42
  // therefore proves that the update left the bar alone, which a bar starting at 0 could not show.
  window->ProgressBar()->SetValue(42);
  Frame()->DisplayStageState(Stage::CspDownload, c.state, c.progress);
  EXPECT_EQ(window->ProgressBar()->GetValue(), c.gauge);
}

// A fraction in progress is cut to whole percent, not rounded: 0.999 gives 99, so the bar is full
// only at 1.0. A negative fraction and a pending stage leave the bar as it was. Success fills it
// and failure empties it whatever fraction comes along, as 0.3 giving 100 and 0.7 giving 0 show.
const ProgressCase kProgress[] = {
    {StageState::InProgress, 0.0, 0},    {StageState::InProgress, 0.25, 25},  {StageState::InProgress, 0.999, 99},
    {StageState::InProgress, 1.0, 100},  {StageState::InProgress, -1.0, 42},  {StageState::Succeeded, 0.3, 100},
    {StageState::Failed, 0.7, 0},        {StageState::Pending, 0.5, 42},
};

INSTANTIATE_TEST_SUITE_P(Values, ProgressBarTest, ::testing::ValuesIn(kProgress));

TEST_F(MainWindowTest, FailedStageReleasesOnlyTheStartButton) {
  Create();
  StartRun(BrowserOption::Yandex);
  // The failure goes straight to the window, so this covers the window's own reaction: a new start
  // is possible, but with the entries and the browser choice still locked.
  Frame()->DisplayStageState(Stage::CspDownload, StageState::Failed, 0.0);
  EXPECT_TRUE(window->StartButton()->IsEnabled());
  EXPECT_FALSE(window->NameEntry()->IsEnabled());
  EXPECT_FALSE(window->BrowserChoice()->IsEnabled());
}

TEST_F(MainWindowTest, MessagesAppendInOrderWithTheirColoursAndCannotBeEdited) {
  Create();
  // The start-up text is already in the log; the mark leaves it out of the comparison below.
  const long mark = window->LogEnd();
  Frame()->ShowMessage("plain ", false);
  Frame()->ShowSuccessMessage("green", false);
  Frame()->ShowMessage(", ", false);
  Frame()->ShowErrorMessage("red", true);
  Frame()->ShowMessage("after", true);
  // A tag stands where the colour changes, so the comma after the green word gets one of its own.
  // The second argument of each call decides whether the line ends: "red" passes true and "after"
  // begins a new line.
  EXPECT_EQ(window->ColouredLog(mark), "[P]plain [G]green[P], [R]red\n[P]after\n");
  const wxString before = window->MessageArea()->GetValue();
  EXPECT_FALSE(TypeInto(window->MessageArea(), "typed")) << "the log takes no typing";
  // In an editable control this would remove the last character, so the comparison with the
  // earlier text covers deleting as well as typing.
  PressKey(WXK_BACK);
  EXPECT_EQ(window->MessageArea()->GetValue(), before);
}

// The first three settings after the title describe the host to the scripted model. The tail is
// the log expected after the system line; it is a std::string so that it can be appended to a
// literal.
struct SysInfoCase {
  const char* name;
  const char* csp;
  bool yandex;
  bool falkett;
  std::string tail;
  bool reinstall;
};

class SysInfoTest : public ControllerFixture, public ::testing::WithParamInterface<SysInfoCase> {};

TEST_P(SysInfoTest, HostDescriptionAtStartUp) {
  const SysInfoCase& c = GetParam();
  // No run is started, so the log read below is what the window wrote at start-up about the host
  // set here.
  Create([&](ScriptedModel& m) {
    m.cspVersion = c.csp;
    m.yandexOk = c.yandex;
    m.falkettOk = c.falkett;
  });
  const std::string log = window->ColouredLog();
  const size_t start = log.find("Your system");
  // The comparison begins at this text, whatever the log holds before it. The test must stop when
  // it is absent, because substr throws on npos.
  ASSERT_NE(start, std::string::npos) << log;
  EXPECT_EQ(log.substr(start), "Your system: [G]Linux x86_64 deb\n" + c.tail);
  EXPECT_EQ(window->StartButton()->GetLabel() == "Reinstall", c.reinstall);
}

// The offer to reinstall needs the provider and at least one browser. Both browsers without the
// provider, or the provider without a browser, leave the button's usual label. The closing
// sentence has no tag because it goes on in the green of the line before it.
const SysInfoCase kSysInfo[] = {
    {"NothingInstalled", "", false, false,
     "[P]Installed cryptographic service providers: [R]not found\n"
     "[P]Installed browsers with support of GOST-TLS: [R]not found\n",
     false},
    {"BothBrowsersNoCsp", "", true, true,
     "[P]Installed cryptographic service providers: [R]not found\n"
     "[P]Installed browsers with support of GOST-TLS: [G]Yandex Browser[P], [G]Falkett\n",
     false},
    {"CspAndYandex", "5.0.12500", true, false,
     "[P]Installed cryptographic service providers: [G]Quenvar CSP 5.0.12500\n"
     "[P]Installed browsers with support of GOST-TLS: [G]Yandex Browser\n"
     "Necessary components are already installed!\n",
     true},
    {"CspAndFalkett", "5.0.12500", false, true,
     "[P]Installed cryptographic service providers: [G]Quenvar CSP 5.0.12500\n"
     "[P]Installed browsers with support of GOST-TLS: [G]Falkett\n"
     "Necessary components are already installed!\n",
     true},
    {"CspWithoutBrowser", "5.0.12500", false, false,
     "[P]Installed cryptographic service providers: [G]Quenvar CSP 5.0.12500\n"
     "[P]Installed browsers with support of GOST-TLS: [R]not found\n",
     false},
};

INSTANTIATE_TEST_SUITE_P(Hosts, SysInfoTest, ::testing::ValuesIn(kSysInfo),
                         CaseName());

// The reach step drives a started run to the moment of closing. Rows without a question carry 0 as
// their answer, which is not used.
struct CloseCase {
  const char* name;
  Outcome reach;
  const char* question;  // nullptr: closes without asking
  int answer;
  bool closes;
};

class CloseRequestTest : public ControllerFixture, public ::testing::WithParamInterface<CloseCase> {};

// Answers the close question, checking its text and caption first.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog> {
 public:
  ExpectQuestion(const wxString& text, int answer) : text_(text), answer_(answer) {}

 protected:
  // wxTEST_DIALOG calls this in place of showing the dialog, and the returned value becomes the
  // result of ShowModal. The checks are EXPECTs, so a wrong text is reported and the question is
  // still answered.
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), text_);
    EXPECT_EQ(dialog->GetTitle(), "Exit Quenvar Master?");
    EXPECT_EQ(dialog->GetYesLabel(), "Yes");
    EXPECT_EQ(dialog->GetNoLabel(), "No");
    return answer_;
  }

 private:
  wxString text_;
  int answer_;
};

TEST_P(CloseRequestTest, AsksOnlyWhileWorkWouldBeLost) {
  const CloseCase& c = GetParam();
  Create();
  StartRun(BrowserOption::Yandex);
  c.reach(*this);
  Settle();
  // The stage is noted before the close request, because the call expected in the model names the
  // stage the run was in when the user asked to close.
  const Stage stage = controller->GetCurrentStage();
  if (c.question != nullptr) {
    wxTEST_DIALOG(RequestClose(Frame()), ExpectQuestion(c.question, c.answer));
  } else {
    RequestClose(Frame());
  }
  // Rows where the window stays open wait out the full two seconds, and the failed wait is their
  // expected result. WaitFor returns an assertion result, hence the cast before it is compared
  // with a bool.
  EXPECT_EQ(static_cast<bool>(WaitFor(
                "the window closed", [&] { return Frame() == nullptr; }, 2s)),
            c.closes);
  const std::string onClose = "OnClose(" + Name(stage) + ")";
  // The model must hear of the close exactly when the window closes. The list is not empty here,
  // since starting the run has already recorded a call.
  EXPECT_EQ(model->calls.back() == onClose, c.closes);
}

// Three stages ask: both downloads and the integrity check, each tried with No and with Yes.
// Installations close without a question, as do a finished and a failed run. NoOutcome leaves the
// run in its first stage, the provider's download.
const CloseCase kClose[] = {
    {"CspDownloadNo", NoOutcome(), "Download of Quenvar CSP is in progress. Are you sure you want to exit?", wxID_NO,
     false},
    {"CspDownloadYes", NoOutcome(), "Download of Quenvar CSP is in progress. Are you sure you want to exit?", wxID_YES,
     true},
    {"IntegrityCheckNo", AtIntegrityCheck(), "Quenvar CSP will not be installed. Are you sure you want to exit?",
     wxID_NO, false},
    {"IntegrityCheckYes", AtIntegrityCheck(), "Quenvar CSP will not be installed. Are you sure you want to exit?",
     wxID_YES, true},
    {"BrowserDownloadNo", AtBrowserDownload(),
     "Download of browser with support of GOST-TLS is in progress. Are you sure you want to exit?", wxID_NO, false},
    {"BrowserDownloadYes", AtBrowserDownload(),
     "Download of browser with support of GOST-TLS is in progress. Are you sure you want to exit?", wxID_YES, true},
    {"CspInstallCloses", AtCspInstall(), nullptr, 0, true},
    {"BrowserInstallCloses", AtBrowserInstall(), nullptr, 0, true},
    {"AfterTheRunCloses", Then({AtPluginTest(), BrowserLaunched(true)}), nullptr, 0, true},
    {"FailedRunCloses", DownloadFails("x"), nullptr, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Stages, CloseRequestTest, ::testing::ValuesIn(kClose),
                         CaseName());

// Answers the close question after the run has moved on behind it.
class QuestionWhileTheRunGoesOn : public wxExpectModalBase<wxMessageDialog> {
 public:
  explicit QuestionWhileTheRunGoesOn(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}

 protected:
  // The run advances inside the modal call, so the Yes returned here answers a question about a
  // stage that may already be over.
  int OnInvoked(wxMessageDialog*) const override {
    meanwhile_();
    return wxID_YES;
  }

 private:
  std::function<void()> meanwhile_;
};

TEST_F(MainWindowTest, TheStageIsReadAgainAfterTheQuestion) {
  Create();
  StartRun(BrowserOption::Yandex);
  // The download ends while the user reads the question: closing now
  // abandons the verified archive instead, and that is asked anew.
  wxTEST_DIALOG(RequestClose(Frame()), QuestionWhileTheRunGoesOn([&] { AtIntegrityCheck()(*this); }),
                ExpectQuestion("Quenvar CSP will not be installed. Are you sure you want to exit?", wxID_NO));
  // The expectations are met in order: the Yes to the first question no longer applies once the
  // stage has changed, and the No to the second keeps the window open.
  EXPECT_NE(Frame(), nullptr);
  EXPECT_EQ(controller->GetCurrentStage(), Stage::IntegrityCheck);
}

TEST_F(MainWindowTest, ARunThatEndsBehindTheQuestionClosesWithoutAnother) {
  Create();
  StartRun(BrowserOption::Yandex);
  // One dialog is expected, so a second question would fail the test. The failure behind the
  // question leaves no work to lose, and the Yes can close the window at once.
  wxTEST_DIALOG(RequestClose(Frame()), QuestionWhileTheRunGoesOn([&] { DownloadFails("x")(*this); }));
  EXPECT_TRUE(WaitFor(
      "the window closed", [&] { return Frame() == nullptr; }, 2s));
}

TEST_F(MainWindowTest, ForcedCloseNeverAsks) {
  Create();
  StartRun(BrowserOption::Yandex);
  // Passing true makes this a close that cannot be vetoed, so no dialog is expected. The model
  // must still be told, with the stage that was cut short.
  Frame()->Close(true);
  ASSERT_TRUE(WaitFor(
      "the window closed", [&] { return Frame() == nullptr; }, 2s));
  EXPECT_EQ(model->calls.back(), "OnClose(CspDownload)");
}

// Checks the details dialog the action button opens, and closes it.
class ExpectDetails : public wxExpectModalBase<qv::DetailsDialog> {
 public:
  explicit ExpectDetails(const wxString& text) : text_(text) {}

 protected:
  int OnInvoked(qv::DetailsDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "Installation details");
    const wxWindowList& children = dialog->GetChildren();
    // The text control has to be the dialog's first child. A null result is guarded with an if,
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns int.
    const auto* text = dynamic_cast<wxTextCtrl*>(children.front());
    EXPECT_NE(text, nullptr);
    if (text != nullptr) {
      EXPECT_EQ(text->GetValue(), text_);
      EXPECT_FALSE(text->IsEditable());
    }
    return wxID_OK;
  }

 private:
  wxString text_;
};

// Each of the 3000 numbered lines has 39 characters, so they alone come to 117,000, and one
// command line carries 400 more in a single word. The error stands at the very end, where text cut
// at some limit would lose it.
wxString LongLog() {
  wxString log = "Current command:\ntar xf /home/user/Downloads/qvcsp.tgz\nOutput:\n";
  for (int line = 0; line < 3000; ++line) log += wxString::Format("unpacked file %04d of the distribution\n", line);
  log += "Current command:\npkexec /home/user/Downloads/qvcsp/install.sh --yes kc1 " + wxString('x', 400) + "\n";
  return log + "Output:\nError executing command as another user: Not authorized\n";
}

TEST_F(MainWindowTest, DetailsOfAFailedInstallationOpenInFullEachTime) {
  Create();
  StartRun(BrowserOption::Yandex);
  Then({AtCspInstall(), Installed(InstallStatus::Failed, LongLog().utf8_string())})(*this);
  ASSERT_TRUE(window->ActionButton()->IsShown());
  EXPECT_EQ(window->ActionButton()->GetLabel(), "Show installation details");
  wxTEST_DIALOG(Click(window->ActionButton()), ExpectDetails(LongLog()));
  // A second opening must show the same full text, so the first one may not use up the details.
  wxTEST_DIALOG(Click(window->ActionButton()), ExpectDetails(LongLog()));
  EXPECT_TRUE(window->ActionButton()->IsShown()) << "the details stay on offer until the next start";
}

TEST_F(MainWindowTest, ActionButtonGrowsOnlyATooSmallWindow) {
  Create();
  // The extra 200 pixels of height make room for the action button before it appears, so showing
  // it must leave the window's size alone.
  Frame()->SetClientSize(Frame()->GetClientSize().x + 50, Frame()->GetClientSize().y + 200);
  Settle();
  const wxSize large = Frame()->GetClientSize();
  Frame()->AskForIntegrityConfirmation();
  Settle();
  EXPECT_EQ(Frame()->GetClientSize(), large);
  EXPECT_EQ(window->ProgressBar()->GetValue(), 50);

  Click(window->ActionButton());  // confirms, hides the button again
  // At its minimum size the window has no room to spare for the button. It must then grow in
  // height alone, and far enough for the button's lower edge to lie inside the client area.
  Frame()->SetClientSize(Frame()->GetMinClientSize());
  Settle();
  const wxSize small = Frame()->GetClientSize();
  Frame()->AskForShowInstallationDetails();
  Settle();
  EXPECT_EQ(Frame()->GetClientSize().x, small.x);
  EXPECT_GT(Frame()->GetClientSize().y, small.y);
  EXPECT_GE(Frame()->GetClientSize().y, window->ActionButton()->GetRect().GetBottom());
}

TEST_F(MainWindowTest, ExtraHeightGoesToTheLogAndWidthToBothColumns) {
  Create();
  const wxSize before = Frame()->GetClientSize();
  const int logHeight = window->MessageArea()->GetSize().y;
  const int gaugeWidth = window->ProgressBar()->GetSize().x;
  const int nameWidth = window->NameEntry()->GetSize().x;
  // All 150 pixels of height must reach the log. The 200 of width are shared equally, so the
  // progress bar in one column and the name entry in the other gain 100 each.
  Frame()->SetClientSize(before.x + 200, before.y + 150);
  Settle();
  EXPECT_EQ(window->MessageArea()->GetSize().y, logHeight + 150);
  EXPECT_EQ(window->ProgressBar()->GetSize().x, gaugeWidth + 100);
  EXPECT_EQ(window->NameEntry()->GetSize().x, nameWidth + 100);
}

TEST_F(MainWindowTest, KeyboardReachesEveryControlInReadingOrder) {
  Create();
  // With both entries filled the start button is enabled; a disabled control would be skipped by
  // Tab and could not be found below.
  PasteInto(window->NameEntry(), "Ivan");
  PasteInto(window->EmailEntry(), "ivan@example.org");
  Click(window->NameEntry());
  std::vector<wxWindow*> visited;
  // The focus is noted before each Tab, which puts the name entry at index 0. A step that leaves
  // the focus where it was adds nothing to the list.
  for (int step = 0; step < 12; ++step) {
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && (visited.empty() || visited.back() != focus)) visited.push_back(focus);
    PressKey(WXK_TAB);
  }
  // The focus can sit on a part of a control, such as one button of the browser choice, so a
  // visited window counts for a control when it is that control or lies inside it. The first match
  // gives the position. A control not reached gives -1, which fails the order checks below.
  auto position = [&](wxWindow* control) {
    for (size_t i = 0; i < visited.size(); ++i) {
      if (visited[i] == control || (control != nullptr && control->IsDescendant(visited[i])) ||
          (visited[i] != nullptr && visited[i]->GetParent() == control))
        return static_cast<int>(i);
    }
    return -1;
  };
  const int name = position(window->NameEntry());
  const int email = position(window->EmailEntry());
  const int radio = position(window->BrowserChoice());
  const int start = position(window->StartButton());
  EXPECT_EQ(name, 0);
  EXPECT_GT(email, name);
  EXPECT_GT(radio, email);
  EXPECT_GT(start, radio);
  EXPECT_GE(visited.size(), 7u) << "the three links are reachable too";
}

TEST_F(MainWindowTest, LinksLeadToTheMakersPages) {
  Create();
  std::vector<std::pair<std::string, std::string>> links;
  // The links are looked for among the children of the frame's first child. Comparing whole lists
  // fixes their number and order along with each label and address.
  for (wxWindow* child : Frame()->GetChildren().front()->GetChildren()) {
    if (auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(child))
      links.emplace_back(link->GetLabel().utf8_string(), link->GetURL().utf8_string());
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"See which web-resources require GOST-TLS",
       "https://" QV_HOST_SUPPORT "/index.php?/Knowledgebase/Article/View/483/47/"
       "ispolzovnie-gost-tls-dlja-podkljuchenija-k-veb-resursm"},
      {"\u2022 Data Processing Policy", "https://" QV_HOST_SITE "/privacy-policy"},
      {"\u2022 Terms of the License Agreement", "https://" QV_HOST_SITE "/download?pid=1417"},
  };
  EXPECT_EQ(links, expected);
}

TEST_F(MainWindowTest, WindowCarriesTheProductIconInTwoSizes) {
  Create();
  const wxIconBundle icons = Frame()->GetIcons();
  // The count is asserted first because the two lookups by index below depend on it. Their order
  // is part of the check: the small icon comes before the large one.
  ASSERT_EQ(icons.GetIconCount(), 2u);
  EXPECT_EQ(icons.GetIconByIndex(0).GetSize(), wxSize(16, 16));
  EXPECT_EQ(icons.GetIconByIndex(1).GetSize(), wxSize(48, 48));
  EXPECT_EQ(Frame()->GetTitle(), "Quenvar Master");
}

TEST_F(MainWindowTest, NoControlIsSmallerThanItsText) {
  Create();
  ExpectNothingClipped(Frame());
  // Finishing changes the start button's label, so the sizes are checked again with the new text
  // once the layout has settled.
  Frame()->DisplayInstallationFinish();
  Settle();
  EXPECT_EQ(window->StartButton()->GetLabel(), "Reinstall");
  ExpectNothingClipped(Frame());
}

}  // namespace
