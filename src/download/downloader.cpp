#include "download/downloader.h"

#include "core/master_model.h"
#include "download/curl_info.h"
#include "download/curl_options.h"
#include "download/failure_text.h"
#include "download/service_protocol.h"
#include "download/transfer_end.h"

namespace {

constexpr int kLinkRequestId = 1;
constexpr int kFileRequestId = 2;

using Step = TransferCourse::Step;

bool Ended(const wxWebRequestEvent& event) {
  return event.GetState() != wxWebRequest::State_Idle && event.GetState() != wxWebRequest::State_Active;
}

}  // namespace

Downloader::Downloader(MasterModel* model) : model_(model), current_(this), guard_([this] { OnGuard(); }) {
  resumeTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RequestFile(); });
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnGetLinkAndDownloadCspState, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnDownloadFileState, this, kFileRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnLinkData, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnFileData, this, kFileRequestId);
}

Downloader::~Downloader() = default;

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
  GuardCurlSuites(current_.Handle());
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
  // The body is written into the stored part as it arrives.
  current_.Get().SetStorage(wxWebRequest::Storage_None);
  course_.Request(target_.Part().CanAskForRest());
  if (course_.AskedForRest()) target_.Part().AskForRest(current_.Get());
  CURL* curl = current_.Handle();
  // The file as sent, never decoded: its length can then be checked against
  // the declared one, and what is written is what arrived.
  SetCurlOption(curl, CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
  GuardCurlSuites(curl);
  // libcurl's default of 16 KiB a read makes large downloads markedly slower
  // than the curl tool.
  SetCurlOption(curl, CURLOPT_BUFFERSIZE, 512L * 1024);
  Launch(fileUrl_);
}

bool Downloader::MakeRequest(const wxString& url, int id) {
  meter_.Reset();
  wxString failure;
  switch (current_.Make(url, id, &failure)) {
    case CurrentRequest::Made::Yes:
      return true;
    case CurrentRequest::Made::Refused:
      Fail(failure);
      return false;
    case CurrentRequest::Made::SessionFailed:
      model_->OnDownloadFailed(wxString());
      return false;
  }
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
  const wxWebResponse& response = current_.Get().GetResponse();
  course_.Judge(target_.Judge(response, course_.AskedForRest()));
  if (course_.Writing() && !target_.Begin(*course_.GetVerdict(), response))
    course_.Stop(failure_text::WriteFailed(target_.BasePath()), false);
}

void Downloader::OnGuard() {
  if (!current_.Running()) return guard_.Stop();
  if (!course_.Stopped()) {
    const bool stalled = guard_.Stalled(current_.Get().GetBytesReceived());
    const bool file = current_.Get().GetId() == kFileRequestId;
    const wxString verdict =
        stalled ? failure_text::Stalled(guard_.StallLimit()) : file ? target_.RoomVerdict() : wxString();
    if (verdict.empty()) return;
    course_.Stop(verdict, stalled);
  }
  guard_.Stop();
  current_.Get().Cancel();
}

void Downloader::OnGetLinkAndDownloadCspState(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event) || !Ended(event)) return;
  if (event.GetState() != wxWebRequest::State_Completed) return Unfinished(event);
  const ServiceProtocol::Answer answer = ServiceProtocol::Read(ResponseHead::Of(event.GetResponse()));
  if (answer.offered) {
    version_ = answer.version;
    integrityData_ = answer.integrityData;
  }
  if (!answer.failure.empty()) return Fail(answer.failure);
  course_.Finish();
  DownloadFile(answer.link);
}

void Downloader::OnDownloadFileState(wxWebRequestEvent& event) {
  if (!current_.IsCurrent(event) || !Ended(event)) return;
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
  if (course_.Resumes() >= kResumeTries) return Fail(reason);
  current_.Drop();
  // 1, 2, 4, 8 and 16 times the first pause.
  resumeTimer_.StartOnce(static_cast<int>(firstPause_.count() << course_.Resumes()));
  course_.Pause();
}

// The bar keeps its place while the rest is asked for, and before the
// answer's first byte tells whether it is the rest.
TransferFigures Downloader::GetTransferFigures() {
  TransferFigures figures;
  const bool pausing = course_.GetStep() == Step::Pausing;
  if (!current_.Running() && !pausing) return figures;
  figures.active = true;
  figures.received = target_.Part().Stored();
  figures.expected = target_.Part().Total();
  if (pausing) {
    figures.resumingTry = course_.Resumes();
    figures.resumeTries = kResumeTries;
    return figures;
  }
  meter_.Sample(figures.received, TransferMeter::Clock::now());
  figures.bytesPerSecond = meter_.GetBytesPerSecond();
  return figures;
}

void Downloader::CancelDownload() {
  // Before its start, while the proxy is looked up, the lookup is what ends;
  // between two tries, the wait; while a failure is explained, the probe.
  current_.Cancel();
  if (course_.GetStep() == Step::Pausing) {
    resumeTimer_.Stop();
    return Fail(wxString());
  }
  if (course_.GetStep() == Step::Explaining) {
    probe_.Cancel();
    Fail(course_.Unexplained());
  }
}
