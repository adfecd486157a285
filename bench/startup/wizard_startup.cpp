// The wizard's start-up as its application object does it (language,
// catalog, icons, the controller with its window and the browser probes),
// ending once the window's panel has been painted. Prints the peak resident
// memory in KiB.
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/translation.h>

#include "core/master_controller.h"
#include "startup/first_paint_exit.h"

// Outside any unnamed namespace: the application macro declares wxGetApp().
class StartupApp : public wxApp {
 public:
  bool OnInit() override {
    const int language = wxLocale::GetSystemLanguage();
    if (language != wxLANGUAGE_UNKNOWN) locale_.Init(language, wxLOCALE_LOAD_DEFAULT);
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(exeDir + "/../../src/app");
    locale_.AddCatalog("qvmaster");
    wxImage::AddHandler(new wxPNGHandler);
    controller_ = new MasterController();
    FirstPaintExit::Watch(wxTopLevelWindows.GetFirst()->GetData()->GetChildren().front());
    return true;
  }
  int OnExit() override {
    delete controller_;
    return wxApp::OnExit();
  }

 private:
  wxLocale locale_;
  MasterController* controller_ = nullptr;
};

wxIMPLEMENT_APP(StartupApp);
