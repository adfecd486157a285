/*
 * Builds a controller around a scripted model, drives its real window and supplies the reports
 * that workers would otherwise send. Create has to run first, then StartRun, and only then the
 * outcomes, which are closures applied to the fixture when called. The At... sequences extend one
 * another, so a change to an early one shifts the starting point of the later ones.
 */
#include "core/controller_fixture.h"

#include "harness/user_input.h"
#include "harness/wait.h"
#include "ui/master_view_wx.h"

using namespace qvtest;

const char kArchive[] = "/home/user/Downloads/qvcsp 5.0.tgz";
const char kVersion[] = "5.0.12500";
const char kCommand[] = "qvverify -check \"qvcsp 5.0.tgz\"";

void ControllerFixture::SetUp() {}

void ControllerFixture::TearDown() {
  // A test may already have closed the window, hence the null check. The forced close cannot be
  // vetoed, even at a stage that refuses closing.
  if (controller && Frame() != nullptr) {
    Frame()->Close(true);
    Settle();
  }
  controller.reset();
  Settle();
}

void ControllerFixture::Create(const std::function<void(ScriptedModel&)>& configure) {
  controller = std::make_unique<MasterController>([this, configure](MasterController* c) {
    auto scripted = std::make_unique<ScriptedModel>(c);
    // A borrowed pointer: ownership leaves with the returned unique_ptr. It is set before
    // configure runs.
    model = scripted.get();
    if (configure) configure(*scripted);
    return scripted;
  });
  window = std::make_unique<MainWindowProbe>(Frame());
  Settle();
}

MasterFrameWx* ControllerFixture::Frame() const { return FindMainWindow(); }

void ControllerFixture::StartRun(BrowserOption browser) {
  PasteInto(window->NameEntry(), "Ivan Petrov");
  PasteInto(window->EmailEntry(), "ivan@example.org");
  // The enum value serves as the list index, so both must keep the same order.
  Choose(window->BrowserChoice(), static_cast<int>(browser));
  Click(window->StartButton());
  // A run that fails inside its own start is back at Initial already; the recorded call still
  // shows that it began.
  ASSERT_TRUE(WaitFor("the run to start",
                      [&] { return controller->GetCurrentStage() != Stage::Initial || !model->calls.empty(); }));
}

Outcome DownloadOk(const std::string& version, const std::string& command) {
  return [version, command](ControllerFixture& f) {
    // The texts must be in place before success is reported, because that report starts the
    // verification using them. A browser download has none.
    if (f.controller->GetCurrentStage() == Stage::CspDownload)
      f.controller->SetIntegrityData(kArchive, wxString::FromUTF8(version), wxString::FromUTF8(command));
    f.controller->OnDownloadSucceeded();
  };
}

Outcome DownloadFails(const std::string& error) {
  return [error](ControllerFixture& f) { f.controller->OnDownloadFailed(wxString::FromUTF8(error)); };
}

Outcome Integrity(IntegrityStatus status, const std::string& reason) {
  return [status, reason](ControllerFixture& f) { f.controller->OnIntegrityStatus(status, wxString::FromUTF8(reason)); };
}

Outcome Installed(InstallStatus status, const std::string& details) {
  return [status, details](ControllerFixture& f) {
    f.controller->OnInstallationFinished(status, wxString::FromUTF8(details));
  };
}

Outcome BrowserLaunched(bool found) {
  return [found](ControllerFixture& f) {
    f.controller->OnBrowserStatus(found, found ? "Found suitable browser and opened url:\nhttps://x/master/hello"
                                               : "Failed to find suitable browser.");
  };
}

Outcome UserConfirms() {
  return [](ControllerFixture& f) {
    ASSERT_TRUE(f.window->ActionButton()->IsShown());
    Click(f.window->ActionButton());
  };
}

Outcome Then(std::vector<Outcome> outcomes) {
  return [outcomes](ControllerFixture& f) {
    for (const Outcome& outcome : outcomes) outcome(f);
  };
}

Outcome NoOutcome() {
  return [](ControllerFixture&) {};
}

Outcome AtIntegrityCheck() { return Then({DownloadOk(), Integrity(IntegrityStatus::Running)}); }

Outcome AtShippedVerifier() {
  // Failed makes the controller fall back to the shipped verifier; the second Running is that
  // verifier's start.
  return Then({AtIntegrityCheck(), Integrity(IntegrityStatus::Failed), Integrity(IntegrityStatus::Running)});
}

Outcome AtCspInstall() { return Then({AtIntegrityCheck(), Integrity(IntegrityStatus::Passed)}); }

Outcome AtBrowserDownload() { return Then({AtCspInstall(), Installed(InstallStatus::Succeeded)}); }

Outcome AtBrowserInstall() { return Then({AtBrowserDownload(), DownloadOk()}); }

Outcome AtPluginTest() { return Then({AtBrowserInstall(), Installed(InstallStatus::Succeeded)}); }
