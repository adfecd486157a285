#pragma once
#include <wx/string.h>

#include "core/transfer_figures.h"
#include "download/partial_file.h"

class wxWebRequest;
class wxWebResponse;

// Where file downloads go: each file's part, written in the downloads
// directory itself as it arrives (so that storing it is a rename, never a
// copy), and once whole, the file in a directory of the run's own there.
class DownloadTarget {
 public:
  void SetBasePath(const wxString& path) { basePath_ = path; }
  const wxString& BasePath() const { return basePath_; }
  // A new run: its files go into a directory of their own.
  void NewRun() { runDir_.clear(); }
  // An empty part for a new file; why there is none, or empty.
  wxString Prepare();
  PartialFile& Part() { return partial_; }
  const PartialFile& Part() const { return partial_; }
  // Readies a request for the file: its body is written into the part as
  // it arrives, as the server holds it, and is the rest where part of the
  // file is stored and the server can be asked for the rest. Whether the
  // request asks for the rest.
  bool Ask(wxWebRequest& request);
  // What the answer's headers say of its body; the headers are kept for
  // Begin.
  PartialFile::Verdict Judge(const wxWebResponse& response, bool askedForRest);
  // Begins to take the body that Judge judged last, as the verdict says;
  // false when it cannot.
  bool Begin(PartialFile::Verdict verdict) { return partial_.Begin(verdict, judged_); }
  // Why the file must stop before the disk is full, or empty.
  wxString RoomVerdict() const;
  // Moves the whole file into the run's directory under the name the
  // answer suggests; why not, or empty.
  wxString Store(const wxWebResponse& response);
  double Progress() const;
  // The bar's figures of the file so far, with no speed.
  TransferFigures Figures() const;
  const wxString& RunDir() const { return runDir_; }
  const wxString& DstPath() const { return dstPath_; }
  // The SHA-256 digest of the file stored last, as this download wrote it.
  const wxString& DstSha256() const { return dstSha256_; }

 private:
  bool MakeRunDir();

  wxString basePath_;
  wxString runDir_;
  wxString dstPath_;
  wxString dstSha256_;
  PartialFile partial_;
  BodyHeaders judged_;
};
