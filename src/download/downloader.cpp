#include "download/downloader.h"

#include "core/master_model.h"
#include "download/curl_info.h"
#include "download/failure_text.h"
#include "download/transfer_end.h"

Downloader::Downloader(MasterModel* model)
    : model_(model), current_(this), guard_([this] { OnGuard(); }), resume_([this] { RequestFile(); }) {
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnGetLinkAndDownloadCspState, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnDownloadFileState, this, kFileRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnLinkData, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnFileData, this, kFileRequestId);
}

void Downloader::GetLinkAndDownloadCsp(const wxString& url, const wxString& form) {
  target_.NewRun();
  current_.NewRun();
  linkUrl_ = url;
  linkForm_ = form;
  RequestLink();
}

void Downloader::RequestLink() {
  if (!MakeRequest(linkUrl_, kLinkRequestId)) return;
  course_.Request(false);
  ServiceProtocol::ComposeLinkRequest(current_.Get(), linkForm_);
  Launch(linkUrl_);
}

void Downloader::DownloadFile(const wxString& url) {
  const wxString failure = target_.Prepare();
  if (!failure.empty()) return Fail(failure);
  fileUrl_ = url;
  course_.BeginFile();
  RequestFile();
}

void Downloader::RequestFile() {
  if (!MakeRequest(fileUrl_, kFileRequestId)) return;
  course_.Request(target_.Ask(current_.Get()));
  Launch(fileUrl_);
}

bool Downloader::MakeRequest(const wxString& url, int id) {
  meter_.Reset();
  wxString failure;
  if (current_.Make(url, id, &failure)) return true;
  Fail(failure);
  return false;
}

void Downloader::Launch(const wxString& url) {
  current_.Launch(url, [this](const wxString& error) { Fail(error); }, [this] { guard_.Watch(); });
}

void Downloader::OnLinkData(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event) || course_.Stopped()) return;
  // The guard ends the request: it cannot be cancelled while it hands data
  // over.
  if (current_.Get().GetBytesReceived() > ServiceProtocol::kBodyLimit)
    course_.Stop(failure_text::Status(ResponseHead::Of(event.GetResponse())), false);
}

void Downloader::OnFileData(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event)) return;
  if (!course_.Judged()) JudgeBody();
  // After a failed write nothing more is written; the guard ends the
  // transfer.
  if (!course_.Writing() || course_.Stopped()) return;
  if (!target_.Part().Write(static_cast<const char*>(event.GetDataBuffer()), event.GetDataSize()))
    course_.Stop(failure_text::WriteFailed(target_.BasePath()), false);
}

void Downloader::JudgeBody() {
  course_.Judge(target_.Judge(current_.Get().GetResponse(), course_.AskedForRest()));
  if (course_.Writing() && !target_.Begin(*course_.GetVerdict()))
    course_.Stop(failure_text::WriteFailed(target_.BasePath()), false);
}

void Downloader::OnGuard() {
  if (!current_.Running()) return guard_.Stop();
  if (!course_.Stopped()) {
    const bool stalled = guard_.Stalled(current_.Get().GetBytesReceived());
    const bool file = current_.Get().GetId() == kFileRequestId;
    const wxString verdict = stalled ? failure_text::Stalled(guard_.StallLimit()) : file ? target_.RoomVerdict() : "";
    if (verdict.empty()) return;
    course_.Stop(verdict, stalled);
  }
  guard_.Stop();
  current_.Get().Cancel();
}

void Downloader::OnGetLinkAndDownloadCspState(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event) || !TransferEnd::Reached(event)) return;
  if (event.GetState() != wxWebRequest::State_Completed) return Unfinished(event);
  const ServiceProtocol::Answer answer = ServiceProtocol::Read(ResponseHead::Of(event.GetResponse()));
  if (answer.offered) offer_ = answer;
  if (!answer.failure.empty()) return Fail(answer.failure);
  course_.Finish();
  DownloadFile(answer.link);
}

void Downloader::OnDownloadFileState(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event) || !TransferEnd::Reached(event)) return;
  guard_.Stop();
  // An answer without a byte of body is judged by its headers alone.
  if (!course_.Judged()) JudgeBody();
  const wxWebRequest::State state = event.GetState();
  // A full disk or a failed write ends the download however the transfer
  // ended; a stall may be resumed.
  if (course_.Stopped() && !course_.StoppedByStall()) return Fail(course_.StopReason());
  if (course_.GetVerdict() == PartialFile::Verdict::StartOver &&
      (state != wxWebRequest::State_Cancelled || course_.StoppedByStall())) {
    // Not the rest of the stored part: the whole file, at once.
    target_.Part().Forget();
    return RequestFile();
  }
  if (state == wxWebRequest::State_Completed) return Completed(event.GetResponse());
  const TransferEnd end = TransferEnd::Of(event);
  const bool bytesArrived = course_.Resumes() > 0 || target_.Part().Stored() > 0;
  if (end.BrokeOff(course_, bytesArrived)) return ResumeLater(FailureText(event, end));
  Unfinished(event);
}

void Downloader::Completed(const wxWebResponse& response) {
  const wxString error = course_.Writing() ? target_.Store(response) : failure_text::Status(ResponseHead::Of(response));
  if (!error.empty()) return Fail(error);
  course_.Finish();
  current_.Drop();
  model_->OnDownloadSucceeded();
}

// The one place where a request that did not complete is asked again
// without the proxy's Negotiate, or has its failure explained.
void Downloader::Unfinished(const wxWebRequestEvent& event) {
  if (!current_.MayAskWithoutNegotiate(event.GetRequest())) return FailExplained(event);
  // The proxy refused the tunnel, so the request never reached the server.
  event.GetId() == kLinkRequestId ? RequestLink() : RequestFile();
}

void Downloader::FailExplained(const wxWebRequestEvent& event) {
  const TransferEnd end = TransferEnd::Of(event);
  const wxString failure = FailureText(event, end);
  if (!end.chainUnverified || course_.Stopped()) return Fail(failure);
  // The chain did not verify: whoever presented it stands between the
  // program and the server, and the certificate's fingerprint is what can be
  // checked.
  const wxString address = curl_info::LastAddress(event.GetRequest());
  guard_.Stop();
  current_.Drop();
  course_.Explain(failure);
  probe_.Ask(address.utf8_string(), current_.ProbeRoute(),
             [this, address](std::optional<CertificateProbe::Presented> shown) {
               Fail(shown && !shown->fingerprint.empty() ? failure_text::Intercepted(address, shown->fingerprint)
                                                         : course_.Unexplained());
             });
}

wxString Downloader::FailureText(const wxWebRequestEvent& event, const TransferEnd& end) const {
  const bool file = event.GetId() == kFileRequestId;
  return end.Failure(course_, current_.ProxyRefusal(event.GetRequest()), file ? &target_.Part() : nullptr);
}

void Downloader::Fail(const wxString& error) {
  course_.Fail();
  guard_.Stop();
  current_.Drop();
  target_.Part().Discard();
  model_->OnDownloadFailed(error);
}

void Downloader::ResumeLater(const wxString& reason) {
  if (!resume_.Wait(course_.Resumes() + 1)) return Fail(reason);
  current_.Drop();
  course_.Pause();
}

// The bar keeps its place while the rest is asked for, and before the
// answer's first byte tells whether it is the rest.
TransferFigures Downloader::GetTransferFigures() {
  if (course_.Pausing()) return ResumeSchedule::Paused(target_.Figures(), course_.Resumes());
  return current_.Running() ? meter_.Measured(target_.Figures()) : TransferFigures();
}

void Downloader::CancelDownload() {
  // Before its start, while the proxy is looked up, the lookup is what ends;
  // between two tries, the wait; while a failure is explained, the probe.
  current_.Cancel();
  if (course_.Pausing()) {
    resume_.Cancel();
    return Fail(wxString());
  }
  if (course_.Explaining()) {
    probe_.Cancel();
    Fail(course_.Unexplained());
  }
}
