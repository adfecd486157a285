#include "download/downloader.h"

#include <stdlib.h>

#include <string>

#include <curl/curl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/uri.h>

#include "core/master_model.h"
#include "core/outside_text.h"
#include "download/proxy_route.h"
#include "download/request_relay.h"

namespace {

constexpr int kLinkRequestId = 1;
constexpr int kFileRequestId = 2;
constexpr int kHttpNoContent = 204;
constexpr int kHttpOk = 200;
// Downloads stop this far short of filling the disk.
constexpr long kSpaceReserve = 16 * 1024 * 1024;
constexpr int kGuardMs = 50;

// Hosts of this distribution speak only these TLS 1.2 suites to the service.
constexpr char kAstraCipherList[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

// Sets one libcurl option on the transfer behind a request; false when
// libcurl did not take it.
template <class Value>
bool SetCurlOption(wxWebRequest& request, CURLoption option, Value value) {
  auto* curl = static_cast<CURL*>(request.GetNativeHandle());
  return curl != nullptr && curl_easy_setopt(curl, option, value) == CURLE_OK;
}

// libcurl's default of 16 KiB a read makes large downloads markedly slower
// than the curl tool.
void EnlargeReceiveBuffer(wxWebRequest& request) {
  constexpr long kBufferSize = 512 * 1024;
  SetCurlOption(request, CURLOPT_BUFFERSIZE, kBufferSize);
}

void GuardCurlSuites(wxWebRequest& request) {
  if (wxFileExists("/etc/astra_version")) SetCurlOption(request, CURLOPT_SSL_CIPHER_LIST, kAstraCipherList);
}

// Neither the service's answer nor a link it gives, nor a redirect, may
// leave HTTPS: the credentials and the files travel only so. False when
// libcurl took neither form of the limit.
bool RestrictToHttps(wxWebRequest& request) {
#if LIBCURL_VERSION_NUM >= 0x075500
  if (SetCurlOption(request, CURLOPT_PROTOCOLS_STR, "https") &&
      SetCurlOption(request, CURLOPT_REDIR_PROTOCOLS_STR, "https"))
    return true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  // libcurl before 7.85 knows only the bit masks, which later ones deprecate.
  return SetCurlOption(request, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) &&
         SetCurlOption(request, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#if LIBCURL_VERSION_NUM >= 0x075500
#pragma GCC diagnostic pop
#endif
}

bool IsHttps(const wxString& url) { return wxURI(url).GetScheme().IsSameAs("https", false); }

wxString NotHttpsText(const wxString& url) {
  return wxString::Format(_("The address %s does not use HTTPS; nothing is sent or fetched over it."), url);
}

// A redirect that was not followed because it leaves HTTPS.
bool RedirectsOffHttps(const wxWebResponse& response) {
  const wxString location = response.GetHeader("Location");
  return response.GetStatus() / 100 == 3 && !location.empty() && !IsHttps(location);
}

wxString DescribeStatus(const wxWebResponse& response) {
  if (RedirectsOffHttps(response)) return NotHttpsText(WithHiddenCharactersShown(response.GetHeader("Location")));
  return wxString::Format(_("The server answered with HTTP status %d %s."), response.GetStatus(),
                          WithHiddenCharactersShown(response.GetStatusText()));
}

// What a proxy that refused the tunnel to the server answered, naming the
// proxy; empty when there was no proxy or it let the request through.
wxString DescribeProxyRefusal(const wxWebRequest& request, const wxString& proxyHost, bool withCredentials) {
  long code = 0;
  auto* curl = static_cast<CURL*>(request.GetNativeHandle());
  if (proxyHost.empty() || curl == nullptr || curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &code) != CURLE_OK)
    return wxString();
  // Proxies answer a wrong password with either.
  const bool wantsCredentials = code == 401 || code == 407;
  if (wantsCredentials && withCredentials)
    return wxString::Format(
        _("The proxy server %s did not accept the user name and password of the desktop's proxy settings."), proxyHost);
  if (wantsCredentials)
    return wxString::Format(
        _("The proxy server %s asks for a user name and password. Enter them in the desktop's proxy settings."),
        proxyHost);
  if (code / 100 != 2 && code != 0)
    return wxString::Format(_("The proxy server %s refused the connection (HTTP status %ld)."), proxyHost, code);
  return wxString();
}

// The transport's own text, or the HTTP status where the transport has none
// or refused a redirect for leaving HTTPS.
wxString DescribeFailure(const wxWebRequestEvent& event) {
  const wxString error = event.GetErrorDescription();
  const wxWebResponse& response = event.GetResponse();
  const bool unauthorized = event.GetState() == wxWebRequest::State_Unauthorized;
  const bool answered = response.IsOk() && response.GetStatus() != 0;
  if (answered && (error.empty() || unauthorized || RedirectsOffHttps(response))) return DescribeStatus(response);
  return error;
}

wxString IncompleteText(wxFileOffset received, wxFileOffset declared) {
  return wxString::Format(_("The download was incomplete: %lld of %lld bytes received."),
                          static_cast<long long>(received), static_cast<long long>(declared));
}

// A file whose transfer broke off after its headers: how much of the length
// they declared arrived; empty when they declared none or all of it came
// (the transport's text then says what happened).
wxString DescribeShortBody(const wxWebRequestEvent& event) {
  const wxWebResponse& response = event.GetResponse();
  if (event.GetState() != wxWebRequest::State_Failed || !response.IsOk() || response.GetStatus() != kHttpOk)
    return wxString();
  const wxFileOffset declared = response.GetContentLength();
  const wxFileOffset received = event.GetRequest().GetBytesReceived();
  return received < declared ? IncompleteText(received, declared) : wxString();
}

// Free space on the file system of a directory, or -1 when unknown.
wxLongLong FreeSpace(const wxString& dir) {
  wxLongLong free;
  return wxGetDiskSpace(dir, nullptr, &free) ? free : wxLongLong(-1);
}

constexpr size_t kMaxNameBytes = 255;

// A hidden name could stand for one of the user's settings files, a name
// with characters nobody sees could pass for another, and a name the file
// system cannot hold cannot be stored.
bool IsStorableFileName(const wxString& name) {
  return !name.StartsWith(".") && !HasHiddenCharacters(name) && name.utf8_str().length() <= kMaxNameBytes;
}

// Header values arrive as Latin-1; a name sent in UTF-8, as servers do for
// other scripts, is read back as UTF-8.
wxString FromHeaderBytes(const wxString& text) {
  const wxScopedCharBuffer bytes = text.mb_str(wxConvISO8859_1);
  if (bytes.data() == nullptr) return text;
  const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.length());
  return utf8.empty() ? text : utf8;
}

// The escapes decoded. wxURI::Unescape ends its result at an escaped NUL
// ("a.tgz%00.sh" would become "a.tgz"), so each part between NULs is
// decoded on its own and the NUL kept, for the name to be refused.
wxString UnescapeKeepingNul(const wxString& text) {
  wxString decoded;
  size_t from = 0;
  for (size_t at = text.find("%00"); at != wxString::npos; at = text.find("%00", from)) {
    decoded << wxURI::Unescape(text.Mid(from, at - from)) << wxUniChar(0);
    from = at + 3;
  }
  return decoded + wxURI::Unescape(text.Mid(from));
}

}  // namespace

Downloader::Downloader(MasterModel* model)
    : model_(model), relay_(new RequestRelay(this, liveness_.Take())), guard_(this) {
  Bind(wxEVT_TIMER, &Downloader::OnGuard, this);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnGetLinkAndDownloadCspState, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnDownloadFileState, this, kFileRequestId);
}

Downloader::~Downloader() {
  // From here on, nothing that outlives the downloader calls it.
  liveness_.End();
  const bool running = request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
  if (running) request_.Cancel();
  relay_->Release(running);
}

wxString Downloader::GetStorageName(const wxString& suggested) {
  const wxString name = FromHeaderBytes(suggested);
  const wxString unescaped = UnescapeKeepingNul(name);
  const wxString last = wxFileName(unescaped.empty() ? name : unescaped).GetFullName();
  // A last part that names a directory is no file name.
  return last == "." || last == ".." ? wxString() : last;
}

void Downloader::SetBasePath(const wxString& path) {
  basePath_ = path;
  // The temporary file then lies on the destination's file system, so that
  // storing a finished download is a rename, never a copy.
  wxWebSession::GetDefault().SetTempDir(path);
}

void Downloader::GetLinkAndDownloadCsp(const wxString& url, const wxString& form) {
  // A new run: its files go into a directory of their own.
  runDir_.clear();
  if (!CreateRequest(url, kLinkRequestId)) return;
  if (!form.empty()) {
    wxURI uri;
    uri.Create(form);
    request_.SetData(uri.BuildURI(), "application/x-www-form-urlencoded", wxConvUTF8);
  }
  GuardCurlSuites(request_);
  Launch(url);
}

void Downloader::DownloadFile(const wxString& url) {
  // The temporary file is made in the downloads directory itself.
  if (!wxFileName::DirExists(basePath_) || !wxFileName::IsDirWritable(basePath_)) {
    Fail(wxString::Format(_("Cannot save files in %s."), basePath_));
    return;
  }
  if (!HasRoomFor(0)) {
    Fail(NoRoomText());
    return;
  }
  if (!CreateRequest(url, kFileRequestId)) return;
  request_.SetStorage(wxWebRequest::Storage_File);
  // The file as sent, never decoded: its length can then be checked against
  // the declared one, and what is written is what arrived.
  SetCurlOption(request_, CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
  GuardCurlSuites(request_);
  EnlargeReceiveBuffer(request_);
  Launch(url);
}

void Downloader::Launch(const wxString& url) {
  if (DesktopProxy::EnvironmentNamesProxy()) {
    StartTransfer();
    return;
  }
  // An answer that comes after its request was replaced or ended is not
  // for it.
  proxy_.Ask(url, [this, request = requestLiveness_.Take()](std::optional<ProxyRoute> route, const wxString& error) {
    if (!request.IsAlive()) return;
    if (!route) {
      Fail(error);
      return;
    }
    UseProxy(*route);
    StartTransfer();
  });
}

void Downloader::UseProxy(const ProxyRoute& route) {
  if (route.url.empty()) return;
  proxyHost_ = route.host;
  proxyWithCredentials_ = !route.user.empty();
  SetCurlOption(request_, CURLOPT_PROXY, route.url.c_str());
  if (proxyWithCredentials_) {
    SetCurlOption(request_, CURLOPT_PROXYUSERNAME, route.user.c_str());
    SetCurlOption(request_, CURLOPT_PROXYPASSWORD, route.password.c_str());
  }
}

void Downloader::StartTransfer() {
  lastReceived_ = 0;
  lastArrival_ = std::chrono::steady_clock::now();
  request_.Start();
  guard_.Start(kGuardMs);
}

bool Downloader::MakeRunDir() {
  if (!runDir_.empty() && wxFileName::DirExists(runDir_)) return true;
  std::string pattern = (wxFileName(basePath_, "quenvar-master-XXXXXX").GetFullPath()).utf8_string();
  runDir_ = mkdtemp(pattern.data()) != nullptr ? wxString::FromUTF8(pattern) : wxString();
  return !runDir_.empty();
}

bool Downloader::HasRoomFor(wxLongLong bytes) const {
  const wxLongLong free = FreeSpace(basePath_);
  // Subtracted, not added: a declared length can be as large as the type.
  return free < 0 || (free >= kSpaceReserve && free - kSpaceReserve >= bytes);
}

wxString Downloader::NoRoomText() const {
  return wxString::Format(_("There is not enough free space in %s."), basePath_);
}

void Downloader::OnGuard(wxTimerEvent&) {
  const bool running = request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
  if (!running) {
    guard_.Stop();
    return;
  }
  guardFailure_ = GuardVerdict();
  if (guardFailure_.empty()) return;
  guard_.Stop();
  request_.Cancel();
}

wxString Downloader::GuardVerdict() {
  const auto now = std::chrono::steady_clock::now();
  const wxFileOffset received = request_.GetBytesReceived();
  if (received != lastReceived_) {
    lastReceived_ = received;
    lastArrival_ = now;
  } else if (now - lastArrival_ >= stallLimit_) {
    return wxString::Format(_("The server stopped sending: nothing arrived for %lld seconds."),
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(stallLimit_).count()));
  }
  if (request_.GetStorage() != wxWebRequest::Storage_File) return wxString();
  // The bytes still to come; what arrived is on the disk already. Stopped
  // before the disk is full: the toolkit's file handling cannot recover
  // from a write that fails.
  const wxFileOffset expected = request_.GetBytesExpectedToReceive();
  const wxLongLong remaining = expected > received ? wxLongLong(expected - received) : wxLongLong(0);
  return HasRoomFor(remaining) ? wxString() : NoRoomText();
}

bool Downloader::CreateRequest(const wxString& url, int id) {
  guardFailure_.clear();
  meter_.Reset();
  proxyHost_.clear();
  proxyWithCredentials_ = false;
  if (!IsHttps(url)) {
    Fail(NotHttpsText(url));
    return false;
  }
  requestLiveness_.End();
  request_ = wxWebSession::GetDefault().CreateRequest(relay_, url, id);
  if (!request_.IsOk()) {
    model_->OnDownloadFailed(wxString());
    return false;
  }
  if (!RestrictToHttps(request_)) {
    Fail(_("The transfer could not be limited to HTTPS, so nothing is sent or fetched."));
    return false;
  }
  return true;
}

TransferFigures Downloader::GetTransferFigures() {
  TransferFigures figures;
  if (!request_.IsOk() || request_.GetState() != wxWebRequest::State_Active) return figures;
  figures.active = true;
  figures.received = request_.GetBytesReceived();
  figures.expected = request_.GetBytesExpectedToReceive();
  meter_.Sample(figures.received, TransferMeter::Clock::now());
  figures.bytesPerSecond = meter_.GetBytesPerSecond();
  return figures;
}

double Downloader::GetProgress() const {
  if (!request_.IsOk()) return 0.0;
  const wxFileOffset expected = request_.GetBytesExpectedToReceive();
  if (expected <= 0) return 0.0;
  return static_cast<double>(request_.GetBytesReceived()) / static_cast<double>(expected);
}

void Downloader::CancelDownload() {
  // Before its start, while the proxy is looked up, the lookup is what ends.
  proxy_.Cancel();
  if (request_.IsOk() && request_.GetState() == wxWebRequest::State_Active) request_.Cancel();
}

bool Downloader::IsCurrent(const wxWebRequestEvent& event) const {
  return request_.IsOk() && event.GetRequest().GetNativeHandle() == request_.GetNativeHandle();
}

void Downloader::Fail(const wxString& error) {
  guard_.Stop();
  requestLiveness_.End();
  request_ = wxWebRequest();
  model_->OnDownloadFailed(error);
}

bool Downloader::CompletedElseReportFailure(const wxWebRequestEvent& event) {
  if (!IsCurrent(event)) return false;
  switch (event.GetState()) {
    case wxWebRequest::State_Idle:
    case wxWebRequest::State_Active:
      return false;
    case wxWebRequest::State_Completed:
      return true;
    default:
      Fail(FailureText(event));
      return false;
  }
}

wxString Downloader::FailureText(const wxWebRequestEvent& event) const {
  if (!guardFailure_.empty()) return guardFailure_;
  const wxString refusal = DescribeProxyRefusal(event.GetRequest(), proxyHost_, proxyWithCredentials_);
  if (!refusal.empty()) return refusal;
  const wxString shortBody = DescribeShortBody(event);
  return shortBody.empty() ? DescribeFailure(event) : shortBody;
}

void Downloader::OnGetLinkAndDownloadCspState(wxWebRequestEvent& event) {
  if (!CompletedElseReportFailure(event)) return;
  const wxWebResponse& response = event.GetResponse();
  if (response.GetStatus() != kHttpNoContent) {
    Fail(DescribeStatus(response));
    return;
  }
  version_ = response.GetHeader("Version");
  integrityData_ = response.GetHeader("Signature");
  const wxString link = response.GetHeader("Download-Link");
  if (link.empty()) {
    Fail(_("The download service sent no download address."));
    return;
  }
  DownloadFile(link);
}

void Downloader::OnDownloadFileState(wxWebRequestEvent& event) {
  if (!CompletedElseReportFailure(event)) return;
  wxString error;
  if (!StoreFile(event, &error)) {
    Fail(error);
    return;
  }
  guard_.Stop();
  requestLiveness_.End();
  request_ = wxWebRequest();
  model_->OnDownloadSucceeded();
}

bool Downloader::StoreFile(const wxWebRequestEvent& event, wxString* error) {
  const wxWebResponse& response = event.GetResponse();
  if (response.GetStatus() != kHttpOk) {
    *error = DescribeStatus(response);
    return false;
  }
  // The body is stored as sent, so its declared length counts the same
  // bytes, whatever its encoding.
  const wxFileOffset declared = response.GetContentLength();
  const wxFileOffset received = event.GetRequest().GetBytesReceived();
  if (declared != -1 && declared != received) {
    *error = IncompleteText(received, declared);
    return false;
  }
  // The toolkit does not say when a write fails; the file's size does.
  const wxULongLong written = wxFileName::GetSize(event.GetDataFile());
  if (written == wxInvalidSize || written != wxULongLong(static_cast<unsigned long long>(received))) {
    *error = wxString::Format(_("The download could not be written in full to %s."), basePath_);
    return false;
  }
  const wxString name = GetStorageName(response.GetSuggestedFileName());
  if (name.empty()) {
    *error = _("The server suggested no usable file name.");
    return false;
  }
  if (!IsStorableFileName(name)) {
    *error = wxString::Format(_("The server suggested a file name that cannot be used: %s"),
                              WithHiddenCharactersShown(name));
    return false;
  }
  if (!MakeRunDir()) {
    *error = wxString::Format(_("Cannot save files in %s."), basePath_);
    return false;
  }
  const wxFileName destination(runDir_, name);
  wxLogNull noPopups;  // the failure is reported to the model instead
  if (!wxRenameFile(event.GetDataFile(), destination.GetFullPath(), false)) {
    *error = wxString::Format(_("Could not save the download as %s."), destination.GetFullPath());
    return false;
  }
  dstPath_ = destination.GetFullPath();
  return true;
}
