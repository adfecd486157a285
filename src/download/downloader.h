#pragma once
#include <chrono>

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/webrequest.h>

#include "core/transfer_figures.h"
#include "core/liveness.h"
#include "download/desktop_proxy.h"
#include "download/transfer_meter.h"

class MasterModel;
class RequestRelay;

// Asks the download service for the distribution's link and downloads files
// into a directory of the run's own inside the downloads directory,
// reporting each attempt to the model exactly once. A run starts with the
// link request; its files never replace one that is there already, and
// nothing of an earlier run's or of the user's lies beside them.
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

  // Creates the current request; reports a failure when it cannot be made.
  bool CreateRequest(const wxString& url, int id);
  // Starts the current request through the proxy that the environment or,
  // where it names none, the desktop's settings name.
  void Launch(const wxString& url);
  void UseProxy(const ProxyRoute& route);
  void StartTransfer();
  bool IsCurrent(const wxWebRequestEvent& event) const;
  // Whether the event completes the current request; when it ends the
  // request otherwise, reports the failure and answers false.
  bool CompletedElseReportFailure(const wxWebRequestEvent& event);
  // Why the current request failed: the downloader's own cause, a refusal
  // of the proxy's, or the transport's.
  wxString FailureText(const wxWebRequestEvent& event) const;
  // Releases the current request, which lets the toolkit delete its
  // temporary file, and reports the failure.
  void Fail(const wxString& error);
  // Whether the downloads directory holds `bytes` more with room to spare.
  bool HasRoomFor(wxLongLong bytes) const;
  wxString NoRoomText() const;
  // Cancels a transfer that has stalled, and a file download before it
  // fills the disk.
  void OnGuard(wxTimerEvent& event);
  // Why the current transfer must stop, or empty while it may go on.
  wxString GuardVerdict();
  // Checks a finished file download and moves it into place.
  bool StoreFile(const wxWebRequestEvent& event, wxString* error);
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
  TransferMeter meter_;
  DesktopProxy proxy_;
  // The current request's proxy, as messages may name it.
  wxString proxyHost_;
  bool proxyWithCredentials_ = false;
  // The reason for a cancel of the downloader's own.
  wxString guardFailure_;
  std::chrono::milliseconds stallLimit_{std::chrono::minutes(1)};
  wxFileOffset lastReceived_ = 0;
  std::chrono::steady_clock::time_point lastArrival_;
};
