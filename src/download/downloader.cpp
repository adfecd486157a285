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

// Hosts of this distribution speak only these TLS 1.2 suites to the service.
constexpr char kAstraCipherList[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

void GuardCurlSuites(wxWebRequest& request) {
  if (!wxFileExists("/etc/astra_version")) return;
  auto* curl = static_cast<CURL*>(request.GetNativeHandle());
  if (curl != nullptr) curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, kAstraCipherList);
}

wxString DescribeStatus(const wxWebResponse& response) {
  return wxString::Format(_("The server answered with HTTP status %d %s."), response.GetStatus(),
                          response.GetStatusText());
}

// The transport's own text, or the HTTP status where the transport has none.
wxString DescribeFailure(const wxWebRequestEvent& event) {
  const wxString error = event.GetErrorDescription();
  const wxWebResponse& response = event.GetResponse();
  if (error.empty() && response.IsOk() && response.GetStatus() != 0) return DescribeStatus(response);
  return error;
}

bool IsUsableFileName(const wxString& name) {
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

Downloader::Downloader(MasterModel* model) : model_(model), relay_(new RequestRelay(this)) {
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
  if (!CreateRequest(url, kFileRequestId)) return;
  request_.SetStorage(wxWebRequest::Storage_File);
  GuardCurlSuites(request_);
  request_.Start();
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
      Fail(DescribeFailure(event));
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
  DownloadFile(response.GetHeader("Download-Link"));
}

void Downloader::OnDownloadFileState(wxWebRequestEvent& event) {
  if (!HasCompleted(event)) return;
  wxString error;
  if (!StoreFile(event, &error)) {
    Fail(error);
    return;
  }
  request_ = wxWebRequest();
  model_->OnDownloadSucceeded();
}

bool Downloader::StoreFile(const wxWebRequestEvent& event, wxString* error) {
  const wxWebResponse& response = event.GetResponse();
  if (response.GetStatus() != kHttpOk) {
    *error = DescribeStatus(response);
    return false;
  }
  const wxFileOffset declared = response.GetContentLength();
  const wxFileOffset received = event.GetRequest().GetBytesReceived();
  if (declared != -1 && declared != received) {
    *error = wxString::Format(_("The download was incomplete: %lld of %lld bytes received."),
                              static_cast<long long>(received), static_cast<long long>(declared));
    return false;
  }
  const wxString name = wxFileName(response.GetSuggestedFileName()).GetFullName();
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
