// Word of a run for a user in other windows: on a session bus of the
// test's own, python3-dbusmock's notification service records what the
// window sends and plays the user's click on it (and a stranger's), and
// dbus-monitor records the progress on the dock.
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "build_settings.h"
#include "core/controller_fixture.h"
#include "harness/case_name.h"
#include "harness/sandbox_files.h"
#include "harness/session_bus.h"
#include "harness/user_input.h"
#include "harness/wait.h"
#include "system/process/child_process.h"
#include "system/process/detached_launch.h"
#include "ui/master_view_wx.h"

// Last: Xlib's macros (None, Bool) clash with names of the test framework.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace qvtest;

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kMock[] = "org.freedesktop.DBus.Mock";

// GLib's connection, kept for the program's life.
GDBusConnection* Bus() {
  static GDBusConnection* const bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  return bus;
}

// Calls a method of the mock's and returns its answer, or null.
GVariant* CallMock(const char* method, GVariant* parameters) {
  return g_dbus_connection_call_sync(Bus(), kService, kPath, kMock, method, parameters, nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
}

// The unique name of the notification service's connection, or empty.
std::string ServiceOwner() {
  GVariant* answer = g_dbus_connection_call_sync(Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kService),
                                                 G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (answer == nullptr) return std::string();
  const gchar* owner = nullptr;
  g_variant_get(answer, "(&s)", &owner);
  const std::string name = owner;
  g_variant_unref(answer);
  return name;
}

bool ServiceRuns() { return !ServiceOwner().empty(); }

void StartService() {
  ASSERT_TRUE(LaunchDetached({"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"}));
}

// A Notify call as the service received it.
struct Notice {
  guint32 replaces = 0;
  std::string icon;
  std::string title;
  std::string body;
  std::vector<std::string> actions;
  std::string desktopEntry;
};

std::vector<Notice> Notices() {
  std::vector<Notice> notices;
  GVariant* calls = CallMock("GetCalls", nullptr);
  if (calls == nullptr) return notices;
  GVariantIter* iter = nullptr;
  g_variant_get(calls, "(a(tsav))", &iter);
  guint64 when = 0;
  const gchar* method = nullptr;
  GVariantIter* args = nullptr;
  while (g_variant_iter_next(iter, "(t&sav)", &when, &method, &args)) {
    std::vector<GVariant*> values;
    for (GVariant* value = nullptr; g_variant_iter_next(args, "v", &value);) values.push_back(value);
    if (std::string(method) == "Notify" && values.size() == 8) {
      Notice notice;
      notice.replaces = g_variant_get_uint32(values[1]);
      notice.icon = g_variant_get_string(values[2], nullptr);
      notice.title = g_variant_get_string(values[3], nullptr);
      notice.body = g_variant_get_string(values[4], nullptr);
      const gchar** actions = g_variant_get_strv(values[5], nullptr);
      for (const gchar** a = actions; *a != nullptr; ++a) notice.actions.emplace_back(*a);
      g_free(actions);
      const gchar* entry = nullptr;
      if (g_variant_lookup(values[6], "desktop-entry", "&s", &entry)) notice.desktopEntry = entry;
      notices.push_back(notice);
    }
    for (GVariant* value : values) g_variant_unref(value);
    g_variant_iter_free(args);
  }
  g_variant_iter_free(iter);
  g_variant_unref(calls);
  return notices;
}

// The startup id on the window's X window, which GTK sets from the token a
// window is presented with.
std::string StartupId(wxTopLevelWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window->GetHandle());
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, GDK_WINDOW_XID(gdkWindow), XInternAtom(display, "_NET_STARTUP_ID", False), 0, 1024,
                     False, AnyPropertyType, &type, &format, &count, &after, &data);
  const std::string id = data != nullptr ? std::string(reinterpret_cast<char*>(data), count) : std::string();
  if (data != nullptr) XFree(data);
  return id;
}

// Sends a signal of the notification service's interface with its
// arguments, a floating tuple.
using Send = std::function<void(const char* signal, GVariant* args)>;

// The mock service that owns the name now sends it.
void FromService(const char* signal, GVariant* args) {
  g_variant_ref_sink(args);
  GVariantBuilder values;
  g_variant_builder_init(&values, G_VARIANT_TYPE("av"));
  for (gsize i = 0; i < g_variant_n_children(args); ++i) {
    GVariant* value = g_variant_get_child_value(args, i);
    g_variant_builder_add(&values, "v", value);
    g_variant_unref(value);
  }
  const std::string tuple = g_variant_get_type_string(args);
  const std::string signature = tuple.substr(1, tuple.size() - 2);
  GVariant* answer = CallMock("EmitSignal", g_variant_new("(sssav)", kService, signal, signature.c_str(), &values));
  g_variant_unref(args);
  ASSERT_NE(answer, nullptr) << "the service did not send " << signal;
  g_variant_unref(answer);
}

// What a service sends on a click on its notification number 1 (the mock's
// first): the desktop's token, the click, and the notification's close.
void ClickOnNotification(const Send& send, const char* token) {
  send("ActivationToken", g_variant_new("(us)", 1, token));
  send("ActionInvoked", g_variant_new("(us)", 1, "default"));
  send("NotificationClosed", g_variant_new("(uu)", 1, 2));
}

// Counts the NotificationClosed signals that reach the program's connection
// from anyone. Signals are handled in the order they come: once the close
// of a click has come, the window has had the click.
class ClosesSeen {
 public:
  ClosesSeen() {
    subscription_ = g_dbus_connection_signal_subscribe(Bus(), nullptr, kService, "NotificationClosed", kPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &ClosesSeen::OnClose,
                                                       &count_, nullptr);
  }
  ~ClosesSeen() { g_dbus_connection_signal_unsubscribe(Bus(), subscription_); }
  ClosesSeen(const ClosesSeen&) = delete;
  ClosesSeen& operator=(const ClosesSeen&) = delete;

  int Count() const { return count_; }

 private:
  static void OnClose(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      gpointer count) {
    ++*static_cast<int*>(count);
  }

  guint subscription_ = 0;
  int count_ = 0;
};

// Another program on the bus sends the signals to the wizard's connection
// alone: the bus passes such a signal on whatever its sender, and older
// GLib does not check the sender either.
Send AProgramOnTheBus() {
  static GDBusConnection* const other = g_dbus_connection_new_for_address_sync(
      getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  EXPECT_NE(other, nullptr);
  return [](const char* signal, GVariant* args) {
    g_dbus_connection_emit_signal(other, g_dbus_connection_get_unique_name(Bus()), kPath, kService, signal, args,
                                  nullptr);
  };
}

// A notification service started after the notification was shown takes
// the name over; its notification number 1 is another program's.
Send AServiceThatTookTheNameOver() {
  const std::string first = ServiceOwner();
  StartService();
  EXPECT_TRUE(WaitFor("another service to take the name over", [&] {
    const std::string owner = ServiceOwner();
    return !owner.empty() && owner != first;
  }));
  return FromService;
}

class RunNoticesTest : public ControllerFixture {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(UseSessionBus());
    if (!ServiceRuns()) {
      StartService();
      ASSERT_TRUE(WaitFor("the notification service on the bus", ServiceRuns));
    }
  }

  void SetUp() override {
    ControllerFixture::SetUp();
    // As newly started: notifications numbered from 1 again, and no calls.
    for (const char* method : {"Reset", "ClearCalls"}) {
      GVariant* answer = CallMock(method, nullptr);
      ASSERT_NE(answer, nullptr) << method;
      g_variant_unref(answer);
    }
  }

  // Another window takes the focus, as when the user works elsewhere.
  void LookElsewhere() {
    if (other_ == nullptr) {
      other_ = new wxFrame(nullptr, wxID_ANY, "Another program");
      other_->SetSize(200, 100);
      other_->Show();
    }
    Click(other_);
    ASSERT_TRUE(WaitFor("the window to lose the focus", [&] { return !Frame()->IsActive(); }));
  }

  // Runs to `moment` while the user is in another window, until the window
  // notifies them.
  testing::AssertionResult NotifiedOutOfSight(const Outcome& moment) {
    Create();
    StartRun(BrowserOption::Yandex);
    LookElsewhere();
    moment(*this);
    return WaitFor("a notification", [] { return !Notices().empty(); });
  }

  void TearDown() override {
    if (other_ != nullptr) other_->Destroy();
    ControllerFixture::TearDown();
  }

  wxFrame* other_ = nullptr;
};

TEST_F(RunNoticesTest, AnEndOutOfSightIsNotifiedAndAClickBringsTheWindowBack) {
  ASSERT_TRUE(NotifiedOutOfSight(Then({AtPluginTest(), BrowserLaunched(true)})));
  const Notice notice = Notices().back();
  EXPECT_EQ(notice.title, "CAdES plug-in test");
  EXPECT_EQ(notice.body, "The installation is complete.");
  EXPECT_EQ(notice.icon, QV_APP_ID);
  EXPECT_EQ(notice.desktopEntry, QV_APP_ID);
  EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", "Show the window"}));

  ClickOnNotification(FromService, "token-of-the-click");
  EXPECT_TRUE(WaitFor("the window to come back", [&] { return Frame()->IsActive(); }));
  // GTK hands the token on as the window's startup id.
  EXPECT_EQ(StartupId(Frame()), "token-of-the-click");
}

// A user in the window answers the integrity question from the keyboard:
// its button takes the focus.
TEST_F(RunNoticesTest, AQuestionInSightTakesTheFocus) {
  Create();
  StartRun(BrowserOption::Yandex);
  Click(Frame());
  ASSERT_TRUE(WaitFor("the window's focus", [&] { return Frame()->IsActive(); }));
  Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)})(*this);
  EXPECT_TRUE(WaitFor("the question's button to have the focus",
                      [&] { return gtk_widget_has_focus(window->ActionButton()->GetHandle()); }));
}

// A user in another program may be typing when the question comes: it stays
// behind, and when the click on its notification brings the window back,
// the keys they may still type must not confirm the check.
TEST_F(RunNoticesTest, AQuestionOutOfSightLeavesTheKeyboardOffItsButton) {
  ASSERT_TRUE(NotifiedOutOfSight(Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)})));
  EXPECT_FALSE(Frame()->IsActive()) << "the question came forward by itself";
  ClickOnNotification(FromService, "token-of-the-click");
  ASSERT_TRUE(WaitFor("the window to come back", [&] { return Frame()->IsActive(); }));
  EXPECT_FALSE(gtk_widget_has_focus(window->ActionButton()->GetHandle()));
  EXPECT_NE(wxWindow::FindFocus(), window->ActionButton());
  EXPECT_TRUE(window->ActionButton()->IsShown()) << "the question is still asked";
}

// A failed browser installation is followed by the plug-in test; the word
// at the end names the stage that failed.
TEST_F(RunNoticesTest, AnEndAfterAFailedStageNamesIt) {
  ASSERT_TRUE(NotifiedOutOfSight(
      Then({AtBrowserInstall(), Installed(InstallStatus::Failed, "details"), BrowserLaunched(true)})));
  EXPECT_EQ(Notices().back().title, "Install browser");
  EXPECT_EQ(Notices().back().body, "This stage failed.");
}

TEST_F(RunNoticesTest, AFailureAndAQuestionOutOfSightAreNotifiedEachReplacingTheLast) {
  Create();
  StartRun(BrowserOption::Yandex);
  LookElsewhere();
  Then({AtShippedVerifier(), Integrity(IntegrityStatus::Passed)})(*this);
  ASSERT_TRUE(WaitFor("the question's notification", [] { return Notices().size() == 1; }));
  EXPECT_EQ(Notices()[0].title, "Integrity check");
  EXPECT_EQ(Notices()[0].body, "Quenvar Master waits for your answer.");
  EXPECT_EQ(Notices()[0].replaces, 0u);
  // Answering takes the user back to the window; then they leave again.
  UserConfirms()(*this);
  LookElsewhere();
  Installed(InstallStatus::Failed, "details")(*this);
  ASSERT_TRUE(WaitFor("the failure's notification", [] { return Notices().size() == 2; }));
  EXPECT_EQ(Notices()[1].title, "Quenvar CSP + CAdES installation");
  EXPECT_EQ(Notices()[1].body, "This stage failed.");
  EXPECT_EQ(Notices()[1].replaces, 1u) << "one notification at a time";
}

// Who, other than the service that showed the notification, may send the
// signals of a click on it.
struct Stranger {
  const char* name;
  Send (*arrive)();
};

const Stranger kStrangers[] = {
    {"AProgramOnTheBus", AProgramOnTheBus},
    {"AServiceThatTookTheNameOver", AServiceThatTookTheNameOver},
};

class StrangerTest : public RunNoticesTest, public testing::WithParamInterface<Stranger> {};

TEST_P(StrangerTest, AClickReportedByAStrangerIsIgnored) {
  ASSERT_TRUE(NotifiedOutOfSight(Then({AtPluginTest(), BrowserLaunched(true)})));
  const Send send = GetParam().arrive();
  const ClosesSeen closes;
  ClickOnNotification(send, "token-of-a-stranger");
  ASSERT_TRUE(WaitFor("the stranger's signals to reach the window", [&] { return closes.Count() == 1; }));
  EXPECT_NE(StartupId(Frame()), "token-of-a-stranger");
  EXPECT_FALSE(Frame()->IsActive()) << "the window came back";
}

INSTANTIATE_TEST_SUITE_P(Strangers, StrangerTest, testing::ValuesIn(kStrangers), CaseName());

TEST_F(RunNoticesTest, NothingIsNotifiedWhileTheWindowHasTheFocus) {
  Create();
  StartRun(BrowserOption::Yandex);
  Click(Frame());
  ASSERT_TRUE(WaitFor("the window's focus", [&] { return Frame()->IsActive(); }));
  Then({AtPluginTest(), BrowserLaunched(true)})(*this);
  PumpFor(500ms);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(RunNoticesTest, TheDownloadsProgressIsOnTheDockUntilTheRunEnds) {
  Liveness liveness;
  ChildProcess monitor(nullptr, liveness.Take());
  ChildCommand command{"dbus-monitor", "--session", "type='signal',interface='com.canonical.Unity.LauncherEntry'"};
  ASSERT_TRUE(monitor.Start(command.AsGroupLeader()));
  PumpFor(500ms);
  Create();
  model->progress = 0.4;
  StartRun(BrowserOption::Yandex);
  ASSERT_TRUE(WaitFor("the progress bar at 40", [&] { return window->ProgressBar()->GetValue() == 40; }));
  Then({AtPluginTest(), BrowserLaunched(true)})(*this);
  PumpFor(500ms);
  monitor.Stop();
  ASSERT_TRUE(WaitFor("dbus-monitor to end", [&] { return !monitor.IsRunning(); }));
  const std::string seen = monitor.Result().output;
  EXPECT_NE(seen.find("string \"application://" QV_APP_ID ".desktop\""), std::string::npos) << seen;
  EXPECT_NE(seen.find("double 0.4"), std::string::npos) << seen;
  // The last word takes the progress away.
  const size_t last = seen.rfind("string \"progress-visible\"");
  ASSERT_NE(last, std::string::npos) << seen;
  EXPECT_EQ(seen.substr(last).find("boolean true"), std::string::npos) << seen;
  EXPECT_NE(seen.substr(last).find("boolean false"), std::string::npos) << seen;
}

}  // namespace
