#pragma once
#include <wx/app.h>
#include <wx/intl.h>

class MasterController;

// The application object: chooses the language, makes the catalog
// available and creates the one controller.
class MyApp : public wxApp {
 public:
  MyApp();
  ~MyApp() override;

  bool OnInit() override;
  int OnExit() override;

 private:
  MasterController* controller_ = nullptr;
  wxLocale locale_;
};
