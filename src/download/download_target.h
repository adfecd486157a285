#pragma once
#include <wx/string.h>

#include "download/partial_file.h"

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
  // What the answer's headers say of its body.
  PartialFile::Verdict Judge(const wxWebResponse& response, bool askedForRest) const;
  // Begins to take the body as the verdict says; false when it cannot.
  bool Begin(PartialFile::Verdict verdict, const wxWebResponse& response);
  // Why the file must stop before the disk is full, or empty.
  wxString RoomVerdict() const;
  // Moves the whole file into the run's directory under the name the
  // answer suggests; why not, or empty.
  wxString Store(const wxWebResponse& response);
  double Progress() const;
  const wxString& RunDir() const { return runDir_; }
  const wxString& DstPath() const { return dstPath_; }

 private:
  bool MakeRunDir();

  wxString basePath_;
  wxString runDir_;
  wxString dstPath_;
  PartialFile partial_;
};
