/*
 * Builds lists of browser paths for one operating system family when constructed, then opens a URL
 * by starting the first path of the chosen kind that exists. The lists keep their order of
 * preference and are not changed after construction. The model supplies the user's choice at each
 * launch and is told whether the launch worked.
 */
#include "system/desktop/browser_launcher.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include "core/master_model.h"
#include "system/host/host_platform.h"
#include "system/process/child_command.h"
#include "system/process/detached_launch.h"

BrowserLauncher::BrowserLauncher(MasterModel* model)
    : BrowserLauncher(model, HostPlatform::Get().GetOperatingSystemId()) {}

BrowserLauncher::BrowserLauncher(MasterModel* model, int osId) : model_(model) {
  // The family constants are masks of several bits, so this tests for an overlap rather than for
  // equality.
  if (osId & wxOS_WINDOWS) {
    FillWindowsPaths();
  } else if (osId & wxOS_MAC) {
    FillMacPaths();
  } else {
    FillLinuxPaths();
  }
  // The combined list is a copy, so it has to be made after the platform's lists are filled.
  // Yandex paths come first and therefore win when both kinds are installed.
  anyBrowserPaths_ = yandexPaths_;
  anyBrowserPaths_.insert(anyBrowserPaths_.end(), falkettPaths_.begin(), falkettPaths_.end());
}

BrowserLauncher::~BrowserLauncher() = default;

void BrowserLauncher::FillWindowsPaths() {
  const wxString user(wxGetUserId().mb_str(wxConvLibc), wxConvLibc);
  const wxString home = "C:\\Users\\" + user + "\\AppData\\Local\\";
  yandexPaths_ = {"C:\\Program Files\\Yandex\\YandexBrowser\\Application\\browser.exe",
                  "C:\\Program Files (x86)\\Yandex\\YandexBrowser\\Application\\browser.exe",
                  home + "Yandex\\YandexBrowser\\Application\\browser.exe"};
  falkettPaths_ = {home + "Chromium\\Application\\chrome.exe"};
}

void BrowserLauncher::FillMacPaths() {
  yandexPaths_ = {"/Applications/Yandex.app/Contents/MacOS/Yandex"};
  falkettPaths_ = {"/Applications/Falkett.app/Contents/MacOS/Falkett"};
  launchArguments_.Add("--no-sandbox");
}

void BrowserLauncher::FillLinuxPaths() {
  yandexPaths_ = {"/usr/bin/yandex-browser", "/usr/bin/yandex-browser-stable"};
  falkettPaths_ = {"/usr/bin/falkett", "/usr/bin/falkett-stable"};
  // Distributions whose own Chromium build speaks GOST-TLS.
  if (wxFileExists("/etc/astra_version")) {
    // Added last, so the system's Chromium is used only when neither falkett path exists. With no
    // choice made, it is the fifth of five candidates here.
    falkettPaths_.push_back("/usr/bin/chromium");
  } else if (wxFileExists("/etc/redos-release") || wxFileExists("/etc/rosa-release")) {
    falkettPaths_.push_back("/usr/bin/chromium-browser");
  }
}

// The reference points into this object and must not outlive it.
const std::vector<wxString>& BrowserLauncher::GetPossiblePathsForChoice() const {
  switch (model_->GetBrowserChoice()) {
    case BrowserOption::Yandex:
      return yandexPaths_;
    case BrowserOption::Falkett:
      return falkettPaths_;
    default:
      return anyBrowserPaths_;
  }
}

wxArrayString BrowserLauncher::GetLaunchArguments(const wxString& browser,
                                                  const std::string& url) const {
  wxArrayString argv;
  argv.Add(browser);
  for (const wxString& word : launchArguments_) argv.Add(word);
  argv.Add(wxString(url.c_str(), wxConvLibc));
  return argv;
}

void BrowserLauncher::OpenUrl(const std::string& url) {
  // A browser found by an earlier call may be gone or no longer match the choice, so the search
  // starts from nothing.
  foundBrowser_.clear();
  for (const wxString& candidate : GetPossiblePathsForChoice()) {
    if (wxFileExists(candidate)) {
      foundBrowser_ = candidate;
      break;
    }
  }
  if (foundBrowser_.empty()) {
    model_->OnBrowserLaunch(false);
    return;
  }
  // Only the first existing file is tried: if it fails to start, the model hears of the failure
  // and no later candidate is used.
  model_->OnBrowserLaunch(LaunchDetached(ChildCommand(GetLaunchArguments(foundBrowser_, url))));
}
