/*
 * Silences wxWidgets assertions and debug logging, then hands control to the toolkit.
 */
#include <wx/app.h>
#include <wx/log.h>

#include "app/qvmaster_app.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
