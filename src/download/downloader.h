#pragma once
#include <chrono>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/webrequest.h>

#include "core/transfer_figures.h"
#include "download/certificate_probe.h"
#include "download/current_request.h"
#include "download/download_target.h"
#include "download/resume_schedule.h"
#include "download/service_protocol.h"
#include "download/transfer_course.h"
#include "download/transfer_guard.h"
#include "download/transfer_meter.h"

class MasterModel;
struct TransferEnd;

// Asks the download service for the distribution's link and downloads files
// into a directory of the run's own inside the downloads directory,
// reporting each attempt to the model exactly once. A run starts with the
// link request; its files never replace one that is there already, and
// nothing of an earlier run's or of the user's lies beside them. A file
// download that breaks after bytes have arrived asks again for the rest,
// a few times, after growing pauses; the link request is never repeated.
//
// It composes the parts: the request and its proxy (CurrentRequest), the
// service's protocol (ServiceProtocol), the request's course
// (TransferCourse), where the files go (DownloadTarget), the guard against
// stalls and a full disk (TransferGuard), the pauses before a resume
// (ResumeSchedule), the certificate probe that explains an untrusted chain
// (CertificateProbe), and the texts of its failures (failure_text).
class Downloader : public wxEvtHandler {
 public:
  explicit Downloader(MasterModel* model);
  ~Downloader() override = default;

  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  void SetBasePath(const wxString& path) { target_.SetBasePath(path); }
  // How long a transfer may go without a byte before it fails (a minute
  // unless a test shortens it).
  void SetStallLimit(std::chrono::milliseconds limit) { guard_.SetStallLimit(limit); }
  // The pause before the first resume, doubled before each next one (a
  // second unless a test or a benchmark shortens it).
  void SetFirstResumePause(std::chrono::milliseconds pause) { resume_.SetFirstPause(pause); }
  static constexpr int kResumeTries = ResumeSchedule::kTries;
  void GetLinkAndDownloadCsp(const wxString& url, const wxString& form);
  void DownloadFile(const wxString& url);
  double GetProgress() const { return target_.Progress(); }
  // The current transfer's figures; each call is a sample of its speed.
  TransferFigures GetTransferFigures();
  void CancelDownload();
  const wxString& GetDstPath() const { return target_.DstPath(); }
  // The SHA-256 digest of the file at GetDstPath(), taken as it was written.
  const wxString& GetDstSha256() const { return target_.DstSha256(); }
  // The directory of the current run's files; empty before its first file
  // is stored.
  const wxString& GetRunDir() const { return target_.RunDir(); }
  const wxString& GetVersion() const { return offer_.version; }
  const wxString& GetIntegrityData() const { return offer_.integrityData; }

 private:
  static constexpr int kLinkRequestId = 1;
  static constexpr int kFileRequestId = 2;

  void OnGetLinkAndDownloadCspState(wxWebRequestEvent& event);
  void OnDownloadFileState(wxWebRequestEvent& event);

  void RequestLink();
  // Asks for the current file, or for its rest where bytes of it are stored.
  void RequestFile();
  // Makes the current request; reports a failure when it cannot be made.
  bool MakeRequest(const wxString& url, int id);
  void Launch(const wxString& url);
  // Ends a link request whose answer goes on sending a body.
  void OnLinkData(wxWebRequestEvent& event);
  // Writes the next piece of the file request's body into the stored part.
  void OnFileData(wxWebRequestEvent& event);
  // Judges the current answer by its headers, and begins to store its body
  // where it is the file's.
  void JudgeBody();
  // Stops a transfer that has stalled, and a file download before it fills
  // the disk.
  void OnGuard();
  // Stores a completed file download, or fails with why not.
  void Completed(const wxWebResponse& response);
  // A request that ended otherwise than complete.
  void Unfinished(const wxWebRequestEvent& event);
  // Fails with the request's failure; where the server's certificate did
  // not verify, with the presented certificate's fingerprint, once a second
  // handshake has told it.
  void FailExplained(const wxWebRequestEvent& event);
  // Why the current request failed, as it ended.
  wxString FailureText(const wxWebRequestEvent& event, const TransferEnd& end) const;
  // Releases the current request and the stored part of a file, and
  // reports the failure.
  void Fail(const wxString& error);
  void ResumeLater(const wxString& reason);

  MasterModel* model_;
  // The service's last offer of the distribution.
  ServiceProtocol::Answer offer_;
  CurrentRequest current_;
  TransferCourse course_;
  DownloadTarget target_;
  TransferGuard guard_;
  ResumeSchedule resume_;
  TransferMeter meter_;
  CertificateProbe probe_;
  wxString linkUrl_;
  wxString linkForm_;
  wxString fileUrl_;
};
