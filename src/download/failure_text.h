#pragma once
#include <chrono>

#include <wx/filefn.h>
#include <wx/string.h>

#include "download/response_head.h"

// The downloader's failures as the user reads them, each from the facts it
// names: whatever comes from outside is shown with its hidden characters
// written out.
namespace failure_text {

wxString NotHttps(const wxString& url);
// What the server answered, where its answer is the failure.
wxString Status(const ResponseHead& head);
// The transport's own text, or the HTTP status where the transport has none,
// demanded authentication or refused a redirect for leaving HTTPS.
wxString Transport(const wxString& error, bool unauthorized, const ResponseHead& head);
// What a proxy that refused the tunnel to the server answered (its CONNECT
// status, 0 for none), naming the proxy; empty when there was no proxy or
// it let the request through.
wxString ProxyRefusal(const wxString& proxyHost, long connectCode, bool withCredentials, bool offersNegotiate);
// Where the presented chain did not verify.
wxString Intercepted(const wxString& address, const wxString& fingerprint);
wxString Incomplete(wxFileOffset received, wxFileOffset declared);
wxString Stalled(std::chrono::milliseconds limit);
wxString CannotSave(const wxString& dir);
wxString CannotSaveAs(const wxString& path);
wxString WriteFailed(const wxString& dir);
wxString NoRoom(const wxString& dir);
wxString NotLimitedToHttps();
wxString NoLink();

}  // namespace failure_text
