#include "download/downloader.h"

#include <curl/curl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/uri.h>

#include "core/master_model.h"
#include "download/request_relay.h"

namespace {

constexpr int kLinkRequestId = 1;
constexpr int kFileRequestId = 2;
constexpr int kHttpNoContent = 204;
constexpr int kHttpOk = 200;
// Downloads stop this far short of filling the disk.
constexpr long kSpaceReserve = 16 * 1024 * 1024;
constexpr int kSpaceGuardMs = 50;

// Hosts of this distribution speak only these TLS 1.2 suites to the service.
constexpr char kAstraCipherList[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

// Sets one libcurl option on the transfer behind a request.
template <class Value>
void SetCurlOption(wxWebRequest& request, CURLoption option, Value value) {
  auto* curl = static_cast<CURL*>(request.GetNativeHandle());
  if (curl != nullptr) curl_easy_setopt(curl, option, value);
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

wxString DescribeStatus(const wxWebResponse& response) {
  return wxString::Format(_("The server answered with HTTP status %d %s."), response.GetStatus(),
                          response.GetStatusText());
}

// The transport's own text, or the HTTP status where the transport has none.
wxString DescribeFailure(const wxWebRequestEvent& event) {
  const wxString error = event.GetErrorDescription();
  const wxWebResponse& response = event.GetResponse();
  const bool unauthorized = event.GetState() == wxWebRequest::State_Unauthorized;
  if ((error.empty() || unauthorized) && response.IsOk() && response.GetStatus() != 0)
    return DescribeStatus(response);
  return error;
}

// Free space on the file system of a directory, or -1 when unknown.
wxLongLong FreeSpace(const wxString& dir) {
  wxLongLong free;
  return wxGetDiskSpace(dir, nullptr, &free) ? free : wxLongLong(-1);
}

bool IsUsableFileName(const wxString& name) {
  return !name.empty() && name != "." && name != "..";
}

// Header values arrive as Latin-1; a name sent in UTF-8, as servers do for
// other scripts, is read back as UTF-8.
wxString FromHeaderBytes(const wxString& text) {
  const wxScopedCharBuffer bytes = text.mb_str(wxConvISO8859_1);
  if (bytes.data() == nullptr) return text;
  const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.length());
  return utf8.empty() ? text : utf8;
}

// The file name to store a response under: the suggested name with its
// escapes decoded and without any directory part it had or gained.
wxString StorageName(const wxWebResponse& response) {
  const wxString suggested = FromHeaderBytes(response.GetSuggestedFileName());
  const wxString unescaped = wxURI::Unescape(suggested);
  return wxFileName(unescaped.empty() ? suggested : unescaped).GetFullName();
}

}  // namespace

Downloader::Downloader(MasterModel* model) : model_(model), relay_(new RequestRelay(this)), spaceGuard_(this) {
  Bind(wxEVT_TIMER, &Downloader::OnSpaceGuard, this);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnGetLinkAndDownloadCspState, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnDownloadFileState, this, kFileRequestId);
}

Downloader::~Downloader() {
  const bool running = request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
  if (running) request_.Cancel();
  relay_->Detach(running);
}

void Downloader::SetBasePath(const wxString& path) {
  basePath_ = path;
  // The temporary file then lies on the destination's file system, so that
  // storing a finished download is a rename, never a copy.
  wxWebSession::GetDefault().SetTempDir(path);
}

void Downloader::GetLinkAndDownloadCsp(const wxString& url, const wxString& form) {
  if (!CreateRequest(url, kLinkRequestId)) return;
  if (!form.empty()) {
    wxURI uri;
    uri.Create(form);
    request_.SetData(uri.BuildURI(), "application/x-www-form-urlencoded", wxConvUTF8);
  }
  GuardCurlSuites(request_);
  request_.Start();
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
  GuardCurlSuites(request_);
  EnlargeReceiveBuffer(request_);
  guardFailure_.clear();
  request_.Start();
  spaceGuard_.Start(kSpaceGuardMs);
}

bool Downloader::HasRoomFor(wxLongLong bytes) const {
  const wxLongLong free = FreeSpace(basePath_);
  return free < 0 || free >= bytes + kSpaceReserve;
}

wxString Downloader::NoRoomText() const {
  return wxString::Format(_("There is not enough free space in %s."), basePath_);
}

void Downloader::OnSpaceGuard(wxTimerEvent&) {
  const bool running = request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
  if (!running) {
    spaceGuard_.Stop();
    return;
  }
  const wxFileOffset expected = request_.GetBytesExpectedToReceive();
  const wxLongLong remaining = expected > 0 ? wxLongLong(expected - request_.GetBytesReceived()) : wxLongLong(0);
  if (HasRoomFor(remaining)) return;
  // Stopped before the disk is full: the toolkit's file handling cannot
  // recover from a write that fails.
  guardFailure_ = NoRoomText();
  spaceGuard_.Stop();
  request_.Cancel();
}

bool Downloader::CreateRequest(const wxString& url, int id) {
  request_ = wxWebSession::GetDefault().CreateRequest(relay_, url, id);
  if (request_.IsOk()) return true;
  model_->OnDownloadFailed(wxString());
  return false;
}

double Downloader::GetProgress() const {
  if (!request_.IsOk()) return 0.0;
  const wxFileOffset expected = request_.GetBytesExpectedToReceive();
  if (expected <= 0) return 0.0;
  return static_cast<double>(request_.GetBytesReceived()) / static_cast<double>(expected);
}

void Downloader::CancelDownload() {
  if (request_.IsOk() && request_.GetState() == wxWebRequest::State_Active) request_.Cancel();
}

bool Downloader::IsCurrent(const wxWebRequestEvent& event) const {
  return request_.IsOk() && event.GetRequest().GetNativeHandle() == request_.GetNativeHandle();
}

void Downloader::Fail(const wxString& error) {
  spaceGuard_.Stop();
  request_ = wxWebRequest();
  model_->OnDownloadFailed(error);
}

bool Downloader::HasCompleted(const wxWebRequestEvent& event) {
  if (!IsCurrent(event)) return false;
  switch (event.GetState()) {
    case wxWebRequest::State_Idle:
    case wxWebRequest::State_Active:
      return false;
    case wxWebRequest::State_Completed:
      return true;
    default:
      Fail(guardFailure_.empty() ? DescribeFailure(event) : guardFailure_);
      return false;
  }
}

void Downloader::OnGetLinkAndDownloadCspState(wxWebRequestEvent& event) {
  if (!HasCompleted(event)) return;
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
  if (!HasCompleted(event)) return;
  wxString error;
  if (!StoreFile(event, &error)) {
    Fail(error);
    return;
  }
  spaceGuard_.Stop();
  request_ = wxWebRequest();
  model_->OnDownloadSucceeded();
}

bool Downloader::StoreFile(const wxWebRequestEvent& event, wxString* error) {
  const wxWebResponse& response = event.GetResponse();
  if (response.GetStatus() != kHttpOk) {
    *error = DescribeStatus(response);
    return false;
  }
  // An encoded body is stored decoded, so its declared length counts other
  // bytes; libcurl itself checks that all of them arrived.
  const bool encoded = !response.GetHeader("Content-Encoding").empty();
  const wxFileOffset declared = response.GetContentLength();
  const wxFileOffset received = event.GetRequest().GetBytesReceived();
  if (!encoded && declared != -1 && declared != received) {
    *error = wxString::Format(_("The download was incomplete: %lld of %lld bytes received."),
                              static_cast<long long>(received), static_cast<long long>(declared));
    return false;
  }
  const wxString name = StorageName(response);
  if (!IsUsableFileName(name)) {
    *error = _("The server suggested no usable file name.");
    return false;
  }
  const wxFileName destination(basePath_, name);
  wxLogNull noPopups;  // the failure is reported to the model instead
  if (!wxRenameFile(event.GetDataFile(), destination.GetFullPath(), true)) {
    *error = wxString::Format(_("Could not save the download as %s."), destination.GetFullPath());
    return false;
  }
  dstPath_ = destination.GetFullPath();
  return true;
}
