/*
 * Reads details of a transfer from the libcurl handle that a wxWebRequest exposes as its native
 * one. The numeric queries share Number, where a missing handle or a refused query also gives 0.
 */
#include "download/curl_info.h"

#include <wx/webrequest.h>

namespace curl_info {

namespace {

// A number libcurl tells of the transfer, or 0.
long Number(const wxWebRequest& request, CURLINFO info) {
  // libcurl writes a long through this pointer, so only queries of that type may be passed.
  long value = 0;
  CURL* curl = Handle(request);
  if (curl == nullptr || curl_easy_getinfo(curl, info, &value) != CURLE_OK) return 0;
  return value;
}

}  // namespace

CURL* Handle(const wxWebRequest& request) { return static_cast<CURL*>(request.GetNativeHandle()); }

long ConnectCode(const wxWebRequest& request) { return Number(request, CURLINFO_HTTP_CONNECTCODE); }

bool ProxyOffersNegotiate(const wxWebRequest& request) {
  // A bit mask: Basic (1) with Negotiate (4) gives 5, and 5 & 4 is not 0.
  return (Number(request, CURLINFO_PROXYAUTH_AVAIL) & CURLAUTH_NEGOTIATE) != 0;
}

// False also when nothing could be read, so it does not prove a verified chain.
bool ChainUnverified(const wxWebRequest& request) { return Number(request, CURLINFO_SSL_VERIFYRESULT) != 0; }

wxString LastAddress(const wxWebRequest& request) {
  char* address = nullptr;
  CURL* curl = Handle(request);
  if (curl == nullptr || curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || address == nullptr)
    return wxString();
  return wxString::FromUTF8(address);
}

}  // namespace curl_info
