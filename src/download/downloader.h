#pragma once
#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/webrequest.h>

class MasterModel;
class RequestRelay;

// Asks the download service for the distribution's link and downloads files
// to the downloads directory, reporting each attempt to the model exactly
// once.
class Downloader : public wxEvtHandler {
 public:
  explicit Downloader(MasterModel* model);
  ~Downloader() override;

  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  void SetBasePath(const wxString& path);
  void GetLinkAndDownloadCsp(const wxString& url, const wxString& form);
  void DownloadFile(const wxString& url);
  double GetProgress() const;
  void CancelDownload();
  const wxString& GetDstPath() const { return dstPath_; }
  const wxString& GetVersion() const { return version_; }
  const wxString& GetIntegrityData() const { return integrityData_; }

 private:
  void OnGetLinkAndDownloadCspState(wxWebRequestEvent& event);
  void OnDownloadFileState(wxWebRequestEvent& event);

  // Creates the current request; reports a failure when it cannot be made.
  bool CreateRequest(const wxString& url, int id);
  bool IsCurrent(const wxWebRequestEvent& event) const;
  // Whether the event completes the current request; reports the failure
  // of one that ended otherwise.
  bool HasCompleted(const wxWebRequestEvent& event);
  // Releases the current request, which lets the toolkit delete its
  // temporary file, and reports the failure.
  void Fail(const wxString& error);
  // Whether the downloads directory holds `bytes` more with room to spare.
  bool HasRoomFor(wxLongLong bytes) const;
  wxString NoRoomText() const;
  // Cancels a file download before it fills the disk.
  void OnSpaceGuard(wxTimerEvent& event);
  // Checks a finished file download and moves it into place.
  bool StoreFile(const wxWebRequestEvent& event, wxString* error);

  MasterModel* model_;
  wxString basePath_;
  wxWebRequest request_;
  wxString dstPath_;
  wxString version_;
  wxString integrityData_;
  RequestRelay* relay_;
  wxTimer spaceGuard_;
  // The reason for a cancel of the downloader's own.
  wxString guardFailure_;
};
