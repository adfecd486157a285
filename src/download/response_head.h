#pragma once
#include <functional>

#include <wx/string.h>

class wxWebResponse;

// What an answer's status line and headers say, apart from the answer: the
// service's protocol and the failure texts read it, and tests make it
// without a transfer.
struct ResponseHead {
  int status = 0;
  wxString statusText;
  // A header's value as it arrived, or empty.
  std::function<wxString(const wxString& name)> header = [](const wxString&) { return wxString(); };

  static ResponseHead Of(const wxWebResponse& response);
  // A redirect that was not followed because it leaves HTTPS.
  bool RedirectsOffHttps() const;
};

bool IsHttps(const wxString& url);
// Header values arrive as Latin-1; a value sent in UTF-8, as servers do for
// other scripts, is read back as UTF-8.
wxString FromHeaderBytes(const wxString& text);
