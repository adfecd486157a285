#pragma once
#include <curl/curl.h>

#include "download/proxy_route.h"

// The libcurl options of the downloader's transfers, whether on the handle
// behind a web request or on one of the certificate probe's own. Each is
// false when libcurl did not take it.

template <class Value>
bool SetCurlOption(CURL* curl, CURLoption option, Value value) {
  return curl != nullptr && curl_easy_setopt(curl, option, value) == CURLE_OK;
}

// Neither a request nor a redirect may leave HTTPS.
bool RestrictToHttps(CURL* curl);
// Hosts of Astra Linux speak only a few TLS 1.2 suites to the service.
// Shared by the downloader's requests and the certificate probe's handshake.
void GuardCurlSuites(CURL* curl);
// Answers whatever authentication the proxy asks for (Negotiate only where
// `negotiate`); names no proxy.
bool AnswerProxyAuthentication(CURL* curl, const ProxyRoute& route, bool negotiate = true);
// Asks for a file's bytes as the server holds them, in large reads.
void AskForFileAsSent(CURL* curl);
// Reads the system's trust store for each connection, so that a CA that
// an administrator adds while the wizard runs counts at the next try.
void ReadTrustStoreAnew(CURL* curl);
