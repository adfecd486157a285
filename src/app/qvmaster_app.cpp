/*
 * Sets up language, translations and PNG support before creating the controller, whose constructor
 * already shows the window.
 */
#include "app/qvmaster_app.h"

#include <wx/image.h>
#include <wx/translation.h>

#include "core/master_controller.h"
#include "system/host/system_info.h"
#include "system/process/child_process.h"

MyApp::MyApp() = default;

MyApp::~MyApp() = default;

bool MyApp::OnInit() {
  if (!wxAppConsoleBase::OnInit()) {
    // wxWidgets skips OnExit when OnInit returns false, so it is called here; controller_ is still
    // null, which delete accepts.
    MyApp::OnExit();
    return false;
  }
  const int language = wxLocale::GetSystemLanguage();
  if (language != wxLANGUAGE_UNKNOWN) locale_.Init(language, wxLOCALE_LOAD_DEFAULT);
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(SystemInfo::GetProgramDir());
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
