#pragma once
#include <curl/curl.h>
#include <wx/string.h>

class wxWebRequest;

// What libcurl tells of the transfer behind a web request.
namespace curl_info {

CURL* Handle(const wxWebRequest& request);
// What a proxy answered to the request for a tunnel, or 0.
long ConnectCode(const wxWebRequest& request);
bool ProxyOffersNegotiate(const wxWebRequest& request);
// Whether the server's certificate chain failed to verify.
bool ChainUnverified(const wxWebRequest& request);
// The address the request last went to, redirects followed.
wxString LastAddress(const wxWebRequest& request);

}  // namespace curl_info
