#pragma once
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

class MasterModel;

// Knows where the GOST-capable browsers live and opens a URL in the first
// one of the chosen kind that exists.
class BrowserLauncher : public wxEvtHandler {
 public:
  explicit BrowserLauncher(MasterModel* model);
  // Candidate lists of another OS family (the identifier's bits as the
  // platform information reports them).
  BrowserLauncher(MasterModel* model, int osId);
  ~BrowserLauncher() override;

  const std::vector<wxString>& GetYandexPossiblePaths() const { return yandexPaths_; }
  const std::vector<wxString>& GetFalkettPossiblePaths() const { return falkettPaths_; }
  const std::vector<wxString>& GetPossiblePathsForChoice() const;
  // The arguments a browser is started with, the URL last.
  wxArrayString GetLaunchArguments(const wxString& browser, const std::string& url) const;
  // Reports the outcome to the model before it returns.
  void OpenUrl(const std::string& url);

 private:
  void FillWindowsPaths();
  void FillMacPaths();
  void FillLinuxPaths();

  MasterModel* model_;
  std::vector<wxString> yandexPaths_;
  std::vector<wxString> falkettPaths_;
  std::vector<wxString> anyBrowserPaths_;
  wxString foundBrowser_;
  // Words placed between the executable and the URL.
  wxArrayString launchArguments_;
};
