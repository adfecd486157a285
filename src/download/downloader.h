#pragma once
#include <chrono>
#include <optional>

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/webrequest.h>

#include "core/transfer_figures.h"
#include "core/liveness.h"
#include "download/certificate_probe.h"
#include "download/desktop_proxy.h"
#include "download/partial_file.h"
#include "download/transfer_meter.h"

class MasterModel;
class RequestRelay;

// Asks the download service for the distribution's link and downloads files
// into a directory of the run's own inside the downloads directory,
// reporting each attempt to the model exactly once. A run starts with the
// link request; its files never replace one that is there already, and
// nothing of an earlier run's or of the user's lies beside them. A file
// download that breaks after bytes have arrived asks again for the rest,
// a few times, after growing pauses; the link request is never repeated.
class Downloader : public wxEvtHandler {
 public:
  explicit Downloader(MasterModel* model);
  ~Downloader() override;

  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  void SetBasePath(const wxString& path);
  // How long a transfer may go without a byte before it fails (a minute
  // unless a test shortens it).
  void SetStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
  // The pause before the first resume, doubled before each next one (a
  // second unless a test or a benchmark shortens it).
  void SetFirstResumePause(std::chrono::milliseconds pause) { firstPause_ = pause; }
  static constexpr int kResumeTries = 5;
  void GetLinkAndDownloadCsp(const wxString& url, const wxString& form);
  void DownloadFile(const wxString& url);
  double GetProgress() const;
  // The current transfer's figures; each call is a sample of its speed.
  TransferFigures GetTransferFigures();
  void CancelDownload();
  const wxString& GetDstPath() const { return dstPath_; }
  // The file name to store a response under, from the name it suggests (a
  // Content-Disposition name as the toolkit reads it, or the address's last
  // part): its escapes decoded, without any directory part it had or gained;
  // empty when nothing of it can name a file.
  static wxString GetStorageName(const wxString& suggested);
  // The directory of the current run's files; empty before its first file
  // is stored.
  const wxString& GetRunDir() const { return runDir_; }
  const wxString& GetVersion() const { return version_; }
  const wxString& GetIntegrityData() const { return integrityData_; }

 private:
  void OnGetLinkAndDownloadCspState(wxWebRequestEvent& event);
  void OnDownloadFileState(wxWebRequestEvent& event);

  // Asks the service for the link, with the run's form.
  void RequestLink();
  // libcurl tries a proxy's Negotiate first and, where the user holds no
  // ticket, offers the password of the proxy settings neither after it nor
  // on a next try. Where such a proxy refused the tunnel and the settings
  // hold a password, asks once more, without Negotiate for the rest of the
  // run.
  bool AskAgainWithoutNegotiate(const wxWebRequestEvent& event);

  // Ends a link request whose answer goes on sending a body, with the
  // failure its status gives.
  void OnLinkData(wxWebRequestEvent& event);
  // Asks for the current file, or for its rest where bytes of it are stored.
  void RequestFile();
  // Writes the next piece of the file request's body into the stored file.
  void OnFileData(wxWebRequestEvent& event);
  // Judges the current answer by its headers, and begins to store its body
  // where it is the file's.
  void JudgeBody();
  // Whether the current request's body is the file's, whole or its rest.
  bool Writing() const;
  // Whether the current file request broke off in a way that asking again
  // may mend: in the transport, after bytes of the file arrived.
  bool BrokeOff(const wxWebRequestEvent& event) const;
  void ResumeLater(const wxString& reason);
  void OnResumeTimer(wxTimerEvent& event);
  bool Pausing() const { return resumeTimer_.IsRunning(); }
  // Stops the current transfer for a reason of the downloader's own.
  void Stop(const wxString& reason);
  // The bytes of the file so far and in all, or -1.
  wxFileOffset Received() const;
  wxFileOffset Expected() const;
  // Creates the current request; reports a failure when it cannot be made.
  bool CreateRequest(const wxString& url, int id);
  // Starts the current request through the proxy that the environment or,
  // where it names none, the desktop's settings name.
  void Launch(const wxString& url);
  void UseProxy(const ProxyRoute& route);
  // Names the proxy for messages, and lets libcurl answer what it asks.
  void AuthenticateToProxy(const ProxyRoute& route);
  void StartTransfer();
  bool IsCurrent(const wxWebRequestEvent& event) const;
  // Whether the event completes the current request; when it ends the
  // request otherwise, reports the failure and answers false.
  bool CompletedElseReportFailure(const wxWebRequestEvent& event);
  // Why the current request failed: the downloader's own cause, a refusal
  // of the proxy's, or the transport's.
  wxString FailureText(const wxWebRequestEvent& event) const;
  // Releases the current request and the stored part of a file, and
  // reports the failure.
  void Fail(const wxString& error);
  // Fails with the request's failure; where the server's certificate did
  // not verify, with the presented certificate's fingerprint, once a second
  // handshake has told it.
  void FailExplained(const wxWebRequestEvent& event);
  // Whether the downloads directory holds `bytes` more with room to spare.
  bool HasRoomFor(wxLongLong bytes) const;
  wxString NoRoomText() const;
  wxString CannotSaveText() const;
  wxString WriteFailedText() const;
  // Cancels a transfer that has stalled, and a file download before it
  // fills the disk.
  void OnGuard(wxTimerEvent& event);
  // Why the current transfer must stop, or empty while it may go on.
  wxString GuardVerdict();
  // Checks a finished file download and moves it into place.
  bool StoreFile(const wxWebResponse& response, wxString* error);
  // Makes the run's directory when the run has none yet.
  bool MakeRunDir();

  MasterModel* model_;
  // The downloader's own, which its relay asks; and the current request's,
  // ended whenever the request is replaced or dropped.
  Liveness liveness_;
  Liveness requestLiveness_;
  wxString basePath_;
  wxString runDir_;
  wxWebRequest request_;
  wxString dstPath_;
  wxString version_;
  wxString integrityData_;
  RequestRelay* relay_;
  wxTimer guard_;
  wxTimer resumeTimer_;
  TransferMeter meter_;
  DesktopProxy proxy_;
  // The current request's proxy as the certificate probe takes it: none
  // where libcurl follows the environment's.
  ProxyRoute probeRoute_;
  CertificateProbe probe_;
  // The failure that waits for the probe's answer.
  std::optional<wxString> probedFailure_;
  // The current request's proxy, as messages may name it.
  wxString proxyHost_;
  bool proxyWithCredentials_ = false;
  // The reason for a cancel of the downloader's own, and whether it was a
  // stall, which a resume may mend.
  wxString guardFailure_;
  bool stalled_ = false;
  wxString linkUrl_;
  wxString linkForm_;
  bool withoutNegotiate_ = false;
  wxString fileUrl_;
  PartialFile partial_;
  // The resume that the current request is, counted from 1.
  int resumeTry_ = 0;
  bool askedForRest_ = false;
  std::optional<PartialFile::Verdict> verdict_;
  std::chrono::milliseconds firstPause_{std::chrono::seconds(1)};
  std::chrono::milliseconds stallLimit_{std::chrono::minutes(1)};
  wxFileOffset lastReceived_ = 0;
  std::chrono::steady_clock::time_point lastArrival_;
};
