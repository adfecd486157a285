/*
 * Takes a file download from an empty part to a named file on disk. Prepare creates the part, Ask
 * sets up each request for it, Judge reads the answer's headers, and Store moves the finished part
 * to its final name. Ask and Judge repeat when a transfer is resumed, so sizes are compared over
 * the whole file, not over one request. Methods that return a text give the reason for a failure,
 * and an empty one for success.
 */
#include "download/download_target.h"

#include <stdlib.h>

#include <string>

#include <wx/filename.h>
#include <wx/webrequest.h>

#include "download/curl_info.h"
#include "download/curl_options.h"
#include "download/failure_text.h"
#include "download/storage_name.h"
#include "download/transfer_guard.h"

namespace {

BodyHeaders HeadersOf(const wxWebResponse& response) {
  BodyHeaders headers;
  // A request that ended without an answer yields default headers, and Judge passes these to the
  // part like any others.
  if (!response.IsOk()) return headers;
  headers.status = response.GetStatus();
  headers.etag = response.GetHeader("ETag");
  headers.lastModified = response.GetHeader("Last-Modified");
  headers.contentRange = response.GetHeader("Content-Range");
  headers.contentLength = response.GetContentLength();
  headers.date = response.GetHeader("Date");
  return headers;
}

}  // namespace

wxString DownloadTarget::Prepare() {
  const bool writable = wxFileName::DirExists(basePath_) && wxFileName::IsDirWritable(basePath_);
  // The size is not known yet, hence 0. A missing or unwritable directory skips this test, so it
  // is reported as unusable and not as full.
  if (writable && !TransferGuard::HasRoomFor(basePath_, 0)) return failure_text::NoRoom(basePath_);
  if (!writable || !partial_.Create(basePath_)) return failure_text::CannotSave(basePath_);
  return wxString();
}

bool DownloadTarget::Ask(wxWebRequest& request) {
  // With Storage_None wxWidgets keeps no body but hands each piece to the data event, where the
  // downloader writes it into the part.
  request.SetStorage(wxWebRequest::Storage_None);
  AskForFileAsSent(curl_info::Handle(request));
  if (!partial_.CanAskForRest()) return false;
  partial_.AskForRest(request);
  return true;
}

PartialFile::Verdict DownloadTarget::Judge(const wxWebResponse& response, bool askedForRest) {
  judged_ = HeadersOf(response);
  return partial_.Judge(judged_, askedForRest);
}

wxString DownloadTarget::RoomVerdict() const {
  // The bytes still to come; what arrived is on the disk already.
  const wxFileOffset total = partial_.Total();
  // With a total of 1000 and 400 stored, 600 bytes remain. An unknown total, -1, is never above
  // what is stored and so counts as 0.
  const wxLongLong remaining = total > partial_.Stored() ? wxLongLong(total - partial_.Stored()) : wxLongLong(0);
  return TransferGuard::HasRoomFor(basePath_, remaining) ? wxString() : failure_text::NoRoom(basePath_);
}

wxString DownloadTarget::Store(const wxWebResponse& response) {
  // The length test is the whole file's, across the requests it took.
  const wxFileOffset total = partial_.Total();
  // A total of 1000 with 900 stored fails here, and so would 1100 stored; with -1 no length was
  // declared and there is nothing to compare.
  if (total != -1 && total != partial_.Stored()) return failure_text::Incomplete(partial_.Stored(), total);
  const wxString name = storage_name::From(response.GetSuggestedFileName());
  const wxString problem = storage_name::Problem(name);
  // The name derives from the server's answer, so it is checked before MakeRunDir: a refused name
  // creates no directory.
  if (!problem.empty()) return problem;
  if (!MakeRunDir()) return failure_text::CannotSave(basePath_);
  const wxFileName destination(runDir_, name);
  // The digest and path are published only after the move succeeds, so a failed move leaves both
  // describing the file stored before.
  const wxString sha256 = partial_.Sha256();
  if (!partial_.MoveTo(destination.GetFullPath())) return failure_text::CannotSaveAs(destination.GetFullPath());
  dstPath_ = destination.GetFullPath();
  dstSha256_ = sha256;
  return wxString();
}

bool DownloadTarget::MakeRunDir() {
  if (!runDir_.empty() && wxFileName::DirExists(runDir_)) return true;
  std::string pattern = (wxFileName(basePath_, "quenvar-master-XXXXXX").GetFullPath()).utf8_string();
  // mkdtemp creates the directory and writes its unique name over the X's in `pattern`, which must
  // therefore be writable. On failure runDir_ is empty, and the next call tries again.
  runDir_ = mkdtemp(pattern.data()) != nullptr ? wxString::FromUTF8(pattern) : wxString();
  return !runDir_.empty();
}

double DownloadTarget::Progress() const {
  const wxFileOffset expected = partial_.Total();
  // Covers both an unknown total (-1) and an empty file (0), which would divide by zero. Otherwise
  // 250 of 1000 bytes gives 0.25.
  if (expected <= 0) return 0.0;
  return static_cast<double>(partial_.Stored()) / static_cast<double>(expected);
}

TransferFigures DownloadTarget::Figures() const {
  TransferFigures figures;
  figures.active = true;
  figures.received = partial_.Stored();
  figures.expected = partial_.Total();
  return figures;
}
