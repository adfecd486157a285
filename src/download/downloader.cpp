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
#include "download/certificate_probe.h"
#include "download/curl_options.h"
#include "download/proxy_route.h"
#include "download/request_relay.h"

namespace {

constexpr int kLinkRequestId = 1;
constexpr int kFileRequestId = 2;
constexpr int kHttpNoContent = 204;
// The link's answer is used for its headers alone. Its body, which no good
// answer has, is read no further than this: one without end would hold the
// request forever.
constexpr wxFileOffset kLinkBodyLimit = 64 * 1024;
// Downloads stop this far short of filling the disk.
constexpr long kSpaceReserve = 16 * 1024 * 1024;
constexpr int kGuardMs = 50;
constexpr int kGuardTimerId = 1;
constexpr int kResumeTimerId = 2;

CURL* Curl(const wxWebRequest& request) { return static_cast<CURL*>(request.GetNativeHandle()); }

// libcurl's default of 16 KiB a read makes large downloads markedly slower
// than the curl tool.
void EnlargeReceiveBuffer(const wxWebRequest& request) {
  constexpr long kBufferSize = 512 * 1024;
  SetCurlOption(Curl(request), CURLOPT_BUFFERSIZE, kBufferSize);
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

// A number libcurl tells of the transfer behind a request, or 0: what a
// proxy answered to the request for a tunnel, the ways of authentication
// it offered.
long TransferInfo(const wxWebRequest& request, CURLINFO info) {
  long value = 0;
  CURL* curl = Curl(request);
  if (curl == nullptr || curl_easy_getinfo(curl, info, &value) != CURLE_OK) return 0;
  return value;
}

bool ProxyOffersNegotiate(const wxWebRequest& request) {
  return (TransferInfo(request, CURLINFO_PROXYAUTH_AVAIL) & CURLAUTH_NEGOTIATE) != 0;
}

// The address the request last went to, redirects followed.
wxString LastAddress(const wxWebRequest& request) {
  char* address = nullptr;
  CURL* curl = Curl(request);
  if (curl == nullptr || curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || address == nullptr)
    return wxString();
  return wxString::FromUTF8(address);
}

// Where the presented chain did not verify: whoever answered in the
// server's place may be an organisation's gateway or an attacker, which
// only what the organisation publishes tells apart.
wxString InterceptedText(const wxString& address, const wxString& fingerprint) {
  return wxString::Format(
      _("The connection to %s was intercepted and may be under attack: the certificate it presented comes from an "
        "authority this system does not trust. A security gateway of the organisation that inspects HTTPS would do "
        "the same; an administrator can compare the certificate's SHA-256 fingerprint, %s, with what the "
        "organisation publishes."),
      wxURI(address).GetServer(), fingerprint);
}

// What a proxy that refused the tunnel to the server answered, naming the
// proxy; empty when there was no proxy or it let the request through.
wxString DescribeProxyRefusal(const wxWebRequest& request, const wxString& proxyHost, bool withCredentials) {
  const long code = TransferInfo(request, CURLINFO_HTTP_CONNECTCODE);
  if (proxyHost.empty()) return wxString();
  // Proxies answer a wrong password with either.
  const bool wantsCredentials = code == 401 || code == 407;
  if (wantsCredentials && !withCredentials && ProxyOffersNegotiate(request))
    return wxString::Format(_("The proxy server %s asks for your domain login (Kerberos), and this session holds "
                              "no valid ticket. Log in to the domain (or get a ticket with kinit) and try again."),
                            proxyHost);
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

BodyHeaders HeadersOf(const wxWebResponse& response) {
  BodyHeaders headers;
  if (!response.IsOk()) return headers;
  headers.status = response.GetStatus();
  headers.etag = response.GetHeader("ETag");
  headers.lastModified = response.GetHeader("Last-Modified");
  headers.contentRange = response.GetHeader("Content-Range");
  headers.contentLength = response.GetContentLength();
  headers.date = response.GetHeader("Date");
  return headers;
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

// Header values arrive as Latin-1; a value sent in UTF-8, as servers do for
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
    : model_(model),
      relay_(new RequestRelay(this, liveness_.Take())),
      guard_(this, kGuardTimerId),
      resumeTimer_(this, kResumeTimerId) {
  Bind(wxEVT_TIMER, &Downloader::OnGuard, this, kGuardTimerId);
  Bind(wxEVT_TIMER, &Downloader::OnResumeTimer, this, kResumeTimerId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnGetLinkAndDownloadCspState, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_STATE, &Downloader::OnDownloadFileState, this, kFileRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnLinkData, this, kLinkRequestId);
  Bind(wxEVT_WEBREQUEST_DATA, &Downloader::OnFileData, this, kFileRequestId);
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

void Downloader::SetBasePath(const wxString& path) { basePath_ = path; }

void Downloader::GetLinkAndDownloadCsp(const wxString& url, const wxString& form) {
  // A new run: its files go into a directory of their own.
  runDir_.clear();
  withoutNegotiate_ = false;
  linkUrl_ = url;
  linkForm_ = form;
  RequestLink();
}

void Downloader::RequestLink() {
  if (!CreateRequest(linkUrl_, kLinkRequestId)) return;
  // Nothing of the body is kept: the toolkit's memory storage would hold all
  // of it, after reserving as much as the answer declares.
  request_.SetStorage(wxWebRequest::Storage_None);
  if (!linkForm_.empty()) {
    wxURI uri;
    uri.Create(linkForm_);
    request_.SetData(uri.BuildURI(), "application/x-www-form-urlencoded", wxConvUTF8);
  }
  GuardCurlSuites(Curl(request_));
  Launch(linkUrl_);
}

void Downloader::DownloadFile(const wxString& url) {
  // The file is written in the downloads directory itself, so that storing
  // a finished download is a rename, never a copy.
  if (!wxFileName::DirExists(basePath_) || !wxFileName::IsDirWritable(basePath_)) {
    Fail(CannotSaveText());
    return;
  }
  if (!HasRoomFor(0)) {
    Fail(NoRoomText());
    return;
  }
  if (!partial_.Create(basePath_)) {
    Fail(CannotSaveText());
    return;
  }
  fileUrl_ = url;
  resumeTry_ = 0;
  RequestFile();
}

void Downloader::RequestFile() {
  if (!CreateRequest(fileUrl_, kFileRequestId)) return;
  // The body is written into the stored file as it arrives.
  request_.SetStorage(wxWebRequest::Storage_None);
  askedForRest_ = partial_.CanAskForRest();
  if (askedForRest_) partial_.AskForRest(request_);
  verdict_.reset();
  // The file as sent, never decoded: its length can then be checked against
  // the declared one, and what is written is what arrived.
  SetCurlOption(Curl(request_), CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
  GuardCurlSuites(Curl(request_));
  EnlargeReceiveBuffer(request_);
  Launch(fileUrl_);
}

void Downloader::Launch(const wxString& url) {
  if (const std::optional<ProxyRoute> route = DesktopProxy::EnvironmentProxy()) {
    AuthenticateToProxy(*route);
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
  probeRoute_ = route;
  SetCurlOption(Curl(request_), CURLOPT_PROXY, route.url.c_str());
  AuthenticateToProxy(route);
}

void Downloader::AuthenticateToProxy(const ProxyRoute& route) {
  proxyHost_ = route.host;
  proxyWithCredentials_ = !route.user.empty();
  AnswerProxyAuthentication(Curl(request_), route, !withoutNegotiate_);
}

void Downloader::StartTransfer() {
  stalled_ = false;
  lastReceived_ = 0;
  lastArrival_ = std::chrono::steady_clock::now();
  request_.Start();
  guard_.Start(kGuardMs);
}

void Downloader::OnLinkData(wxWebRequestEvent& event) {
  if (!IsCurrent(event) || !guardFailure_.empty()) return;
  // The guard ends the request: it cannot be cancelled while it hands data
  // over.
  if (request_.GetBytesReceived() > kLinkBodyLimit) guardFailure_ = DescribeStatus(event.GetResponse());
}

void Downloader::OnFileData(wxWebRequestEvent& event) {
  if (!IsCurrent(event)) return;
  if (!verdict_) JudgeBody();
  // After a failed write nothing more is written; the guard ends the
  // transfer.
  if (!Writing() || !guardFailure_.empty()) return;
  if (!partial_.Write(static_cast<const char*>(event.GetDataBuffer()), event.GetDataSize()))
    guardFailure_ = WriteFailedText();
}

void Downloader::JudgeBody() {
  const BodyHeaders headers = HeadersOf(request_.GetResponse());
  verdict_ = partial_.Judge(headers, askedForRest_);
  if (Writing() && !partial_.Begin(*verdict_, headers)) guardFailure_ = WriteFailedText();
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

wxString Downloader::CannotSaveText() const { return wxString::Format(_("Cannot save files in %s."), basePath_); }

wxString Downloader::WriteFailedText() const {
  return wxString::Format(_("The download could not be written in full to %s."), basePath_);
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
  const wxString verdict = guardFailure_.empty() ? GuardVerdict() : guardFailure_;
  if (!verdict.empty()) Stop(verdict);
}

void Downloader::Stop(const wxString& reason) {
  guardFailure_ = reason;
  guard_.Stop();
  if (request_.IsOk() && request_.GetState() == wxWebRequest::State_Active) request_.Cancel();
}

wxString Downloader::GuardVerdict() {
  const auto now = std::chrono::steady_clock::now();
  const wxFileOffset received = request_.GetBytesReceived();
  if (received != lastReceived_) {
    lastReceived_ = received;
    lastArrival_ = now;
  } else if (now - lastArrival_ >= stallLimit_) {
    stalled_ = true;
    return wxString::Format(_("The server stopped sending: nothing arrived for %lld seconds."),
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(stallLimit_).count()));
  }
  if (request_.GetId() != kFileRequestId) return wxString();
  // The bytes still to come; what arrived is on the disk already. Stopped
  // before the disk is full, which would leave other programs no room.
  const wxFileOffset total = Expected();
  const wxLongLong remaining = total > Received() ? wxLongLong(total - Received()) : wxLongLong(0);
  return HasRoomFor(remaining) ? wxString() : NoRoomText();
}

bool Downloader::CreateRequest(const wxString& url, int id) {
  guardFailure_.clear();
  stalled_ = false;
  meter_.Reset();
  proxyHost_.clear();
  proxyWithCredentials_ = false;
  probeRoute_ = ProxyRoute();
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
  ReadTrustStoreAnew(Curl(request_));
  if (!RestrictToHttps(Curl(request_))) {
    Fail(_("The transfer could not be limited to HTTPS, so nothing is sent or fetched."));
    return false;
  }
  return true;
}

// The bar keeps its place while the rest is asked for, and before the
// answer's first byte tells whether it is the rest.
wxFileOffset Downloader::Received() const { return partial_.Stored(); }

wxFileOffset Downloader::Expected() const { return partial_.Total(); }

TransferFigures Downloader::GetTransferFigures() {
  TransferFigures figures;
  const bool running = request_.IsOk() && request_.GetState() == wxWebRequest::State_Active;
  if (!running && !Pausing()) return figures;
  figures.active = true;
  figures.received = Received();
  figures.expected = Expected();
  if (Pausing()) {
    figures.resumingTry = resumeTry_;
    figures.resumeTries = kResumeTries;
    return figures;
  }
  meter_.Sample(figures.received, TransferMeter::Clock::now());
  figures.bytesPerSecond = meter_.GetBytesPerSecond();
  return figures;
}

double Downloader::GetProgress() const {
  const wxFileOffset expected = Expected();
  if (expected <= 0) return 0.0;
  return static_cast<double>(Received()) / static_cast<double>(expected);
}

void Downloader::CancelDownload() {
  // Before its start, while the proxy is looked up, the lookup is what ends;
  // between two tries, the wait.
  proxy_.Cancel();
  if (Pausing()) {
    resumeTimer_.Stop();
    Fail(wxString());
    return;
  }
  if (probedFailure_) {
    probe_.Cancel();
    Fail(*probedFailure_);
    return;
  }
  if (request_.IsOk() && request_.GetState() == wxWebRequest::State_Active) request_.Cancel();
}

bool Downloader::IsCurrent(const wxWebRequestEvent& event) const {
  return request_.IsOk() && event.GetRequest().GetNativeHandle() == request_.GetNativeHandle();
}

void Downloader::Fail(const wxString& error) {
  probedFailure_.reset();
  guard_.Stop();
  requestLiveness_.End();
  request_ = wxWebRequest();
  partial_.Discard();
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
      if (!AskAgainWithoutNegotiate(event)) FailExplained(event);
      return false;
  }
}

wxString Downloader::FailureText(const wxWebRequestEvent& event) const {
  if (!guardFailure_.empty()) return guardFailure_;
  const wxString refusal = DescribeProxyRefusal(event.GetRequest(), proxyHost_, proxyWithCredentials_);
  if (!refusal.empty()) return refusal;
  // A file that broke off after its headers: how much of the length they
  // declared arrived (where they declared none, the transport's text says
  // what happened).
  const bool shortFile = event.GetId() == kFileRequestId && Writing() && partial_.Stored() < partial_.Total();
  return shortFile ? IncompleteText(partial_.Stored(), partial_.Total()) : DescribeFailure(event);
}

void Downloader::OnGetLinkAndDownloadCspState(wxWebRequestEvent& event) {
  if (!CompletedElseReportFailure(event)) return;
  const wxWebResponse& response = event.GetResponse();
  if (response.GetStatus() != kHttpNoContent) {
    Fail(DescribeStatus(response));
    return;
  }
  // Decoded as the file's name is, so that the command names the stored file.
  version_ = FromHeaderBytes(response.GetHeader("Version"));
  integrityData_ = FromHeaderBytes(response.GetHeader("Signature"));
  const wxString link = response.GetHeader("Download-Link");
  if (link.empty()) {
    Fail(_("The download service sent no download address."));
    return;
  }
  DownloadFile(link);
}

void Downloader::OnDownloadFileState(wxWebRequestEvent& event) {
  if (!IsCurrent(event)) return;
  const wxWebRequest::State state = event.GetState();
  if (state == wxWebRequest::State_Idle || state == wxWebRequest::State_Active) return;
  guard_.Stop();
  // An answer without a byte of body is judged by its headers alone.
  if (!verdict_) JudgeBody();
  // A full disk or a failed write ends the download however the transfer
  // ended; a stall may be resumed.
  if (!guardFailure_.empty() && !stalled_) {
    Fail(guardFailure_);
    return;
  }
  if (verdict_ == PartialFile::Verdict::StartOver && (state != wxWebRequest::State_Cancelled || stalled_)) {
    // Not the rest of the stored file: the whole file, at once.
    partial_.Forget();
    RequestFile();
    return;
  }
  wxString error;
  if (state == wxWebRequest::State_Completed && Writing() && StoreFile(event.GetResponse(), &error)) {
    requestLiveness_.End();
    request_ = wxWebRequest();
    model_->OnDownloadSucceeded();
    return;
  }
  if (state == wxWebRequest::State_Completed && error.empty()) error = DescribeStatus(event.GetResponse());
  if (!error.empty()) {
    Fail(error);
  } else if (BrokeOff(event)) {
    ResumeLater(FailureText(event));
  } else if (!AskAgainWithoutNegotiate(event)) {
    FailExplained(event);
  }
}

bool Downloader::AskAgainWithoutNegotiate(const wxWebRequestEvent& event) {
  const bool refused = TransferInfo(event.GetRequest(), CURLINFO_HTTP_CONNECTCODE) == 407;
  if (withoutNegotiate_ || !proxyWithCredentials_ || !ProxyOffersNegotiate(event.GetRequest()) || !refused)
    return false;
  // The proxy refused the tunnel, so the request never reached the server.
  withoutNegotiate_ = true;
  event.GetId() == kLinkRequestId ? RequestLink() : RequestFile();
  return true;
}

void Downloader::FailExplained(const wxWebRequestEvent& event) {
  const wxString failure = FailureText(event);
  if (TransferInfo(event.GetRequest(), CURLINFO_SSL_VERIFYRESULT) == 0 || !guardFailure_.empty()) {
    Fail(failure);
    return;
  }
  // The chain did not verify: whoever presented it stands between the
  // program and the server, and the certificate's fingerprint is what can be
  // checked.
  const wxString address = LastAddress(event.GetRequest());
  guard_.Stop();
  requestLiveness_.End();
  request_ = wxWebRequest();
  probedFailure_ = failure;
  probe_.Ask(address.utf8_string(), probeRoute_, [this, address](std::optional<CertificateProbe::Presented> shown) {
    Fail(shown && !shown->fingerprint.empty() ? InterceptedText(address, shown->fingerprint) : *probedFailure_);
  });
}

bool Downloader::Writing() const {
  return verdict_ == PartialFile::Verdict::Append || verdict_ == PartialFile::Verdict::Replace;
}

bool Downloader::BrokeOff(const wxWebRequestEvent& event) const {
  const bool transport = event.GetState() == wxWebRequest::State_Failed && guardFailure_.empty();
  const bool stall = event.GetState() == wxWebRequest::State_Cancelled && stalled_;
  // A refusal of the proxy's is no break, nor is an error status.
  const bool answered = verdict_.has_value() && event.GetResponse().IsOk() && event.GetResponse().GetStatus() != 0;
  const long connectCode = TransferInfo(event.GetRequest(), CURLINFO_HTTP_CONNECTCODE);
  const bool refusedByProxy = connectCode != 0 && connectCode / 100 != 2;
  const bool bytesArrived = resumeTry_ > 0 || partial_.Stored() > 0;
  // Nor is a certificate that does not verify.
  const bool untrusted = TransferInfo(event.GetRequest(), CURLINFO_SSL_VERIFYRESULT) != 0;
  return (transport || stall) && (!answered || Writing()) && !refusedByProxy && !untrusted && bytesArrived;
}

void Downloader::ResumeLater(const wxString& reason) {
  if (resumeTry_ >= kResumeTries) {
    Fail(reason);
    return;
  }
  requestLiveness_.End();
  request_ = wxWebRequest();
  // 1, 2, 4, 8 and 16 times the first pause.
  resumeTimer_.StartOnce(static_cast<int>(firstPause_.count() << resumeTry_));
  ++resumeTry_;
}

void Downloader::OnResumeTimer(wxTimerEvent&) { RequestFile(); }

bool Downloader::StoreFile(const wxWebResponse& response, wxString* error) {
  // The length test is the whole file's, across the requests it took.
  const wxFileOffset total = partial_.Total();
  if (total != -1 && total != partial_.Stored()) {
    *error = IncompleteText(partial_.Stored(), total);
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
    *error = CannotSaveText();
    return false;
  }
  const wxFileName destination(runDir_, name);
  if (!partial_.MoveTo(destination.GetFullPath())) {
    *error = wxString::Format(_("Could not save the download as %s."), destination.GetFullPath());
    return false;
  }
  dstPath_ = destination.GetFullPath();
  return true;
}
