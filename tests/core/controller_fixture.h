#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/master_controller.h"
#include "core/scripted_model.h"
#include "harness/main_window_probe.h"

// A controller with its real window and a scripted model.
class ControllerFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // Creates the controller; `configure` prepares the model before the
  // controller's first questions.
  void Create(const std::function<void(ScriptedModel&)>& configure = {});

  // Fills in the credentials, chooses a browser and presses the start button.
  void StartRun(BrowserOption browser);
  MasterFrameWx* Frame() const;

  std::unique_ptr<MasterController> controller;
  ScriptedModel* model = nullptr;
  std::unique_ptr<qvtest::MainWindowProbe> window;
};

extern const char kArchive[];
extern const char kVersion[];
extern const char kCommand[];

// A worker's outcome, as the model relays it to the controller.
using Outcome = std::function<void(ControllerFixture&)>;

// The CSP's download (with the service's texts) or the browser's succeeds.
Outcome DownloadOk(const std::string& version = kVersion, const std::string& command = kCommand);
Outcome DownloadFails(const std::string& error);
Outcome Integrity(IntegrityStatus status, const std::string& reason = "");
Outcome Installed(InstallStatus status, const std::string& details = "");
Outcome BrowserLaunched(bool found);
Outcome UserConfirms();
// A sequence of outcomes.
Outcome Then(std::vector<Outcome> outcomes);

Outcome NoOutcome();

// The outcomes that bring a run, started with StartRun, to a stage.
Outcome AtIntegrityCheck();
Outcome AtShippedVerifier();
Outcome AtCspInstall();
Outcome AtBrowserDownload();
Outcome AtBrowserInstall();
Outcome AtPluginTest();

