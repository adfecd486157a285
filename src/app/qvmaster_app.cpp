#include "app/qvmaster_app.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "core/master_controller.h"
#include "system/child_process.h"

MyApp::MyApp() = default;

MyApp::~MyApp() = default;

bool MyApp::OnInit() {
  if (!wxAppConsoleBase::OnInit()) {
    MyApp::OnExit();
    return false;
  }
  const int language = wxLocale::GetSystemLanguage();
  if (language != wxLANGUAGE_UNKNOWN) locale_.Init(language, wxLOCALE_LOAD_DEFAULT);
  const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath())
                              .GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(exeDir);
  locale_.AddCatalog("qvmaster");
  wxImage::AddHandler(new wxPNGHandler);
  controller_ = new MasterController();
  return true;
}

int MyApp::OnExit() {
  delete controller_;
  controller_ = nullptr;
  ChildProcess::WaitForAbandoned();
  return wxApp::OnExit();
}
