#include "download/response_head.h"

#include <wx/uri.h>
#include <wx/webrequest.h>

ResponseHead ResponseHead::Of(const wxWebResponse& response) {
  ResponseHead head;
  if (!response.IsOk()) return head;
  head.status = response.GetStatus();
  head.statusText = response.GetStatusText();
  head.header = [response](const wxString& name) { return response.GetHeader(name); };
  return head;
}

bool ResponseHead::RedirectsOffHttps() const {
  const wxString location = header("Location");
  return status / 100 == 3 && !location.empty() && !IsHttps(location);
}

bool IsHttps(const wxString& url) { return wxURI(url).GetScheme().IsSameAs("https", false); }

wxString FromHeaderBytes(const wxString& text) {
  const wxScopedCharBuffer bytes = text.mb_str(wxConvISO8859_1);
  if (bytes.data() == nullptr) return text;
  const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.length());
  return utf8.empty() ? text : utf8;
}
