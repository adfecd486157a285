#pragma once
#include <glib.h>

#include <wx/filefn.h>
#include <wx/string.h>

class wxWebRequest;

// What a response's status and headers say about the body it carries.
struct BodyHeaders {
  int status = 0;
  wxString etag;
  wxString lastModified;
  wxString contentRange;
  // The body's declared length, or -1.
  wxFileOffset contentLength = -1;
  // When the answer was made, by the server's clock.
  wxString date;
};

// The file that a download is stored in, across the requests that resume
// it after a break: each request's body is written into it as it arrives,
// from the start (the whole file) or after what is stored (the rest). It
// keeps the bytes stored, their SHA-256 digest, the validator that a
// resumed request names, and the whole file's length. The file is removed
// with the object unless it was moved into place.
class PartialFile {
 public:
  enum class Verdict {
    // The rest of the stored file, from the byte where it stopped.
    Append,
    // The whole file, replacing whatever was stored.
    Replace,
    // Not the rest of this file: what is stored is dropped and the whole
    // file asked for anew.
    StartOver,
    // No part of the file (an error status).
    NotTheFile,
  };

  PartialFile();
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // A new empty file in `dir`, replacing (and removing) the object's last.
  bool Create(const wxString& dir);
  // Whether a request may ask for the rest alone: bytes are stored and the
  // server named the file's version when it sent them.
  bool CanAskForRest() const { return stored_ > 0 && !validator_.empty(); }
  // Asks for the bytes from the first one missing, on condition that the
  // file is still the version the stored bytes are of.
  void AskForRest(wxWebRequest& request) const;
  Verdict Judge(const BodyHeaders& headers, bool askedForRest) const;
  // Begins to take a body as the verdict on its headers says: as the whole
  // file (Replace, dropping what is stored), or after what is stored
  // (Append). False for any other verdict, and when the file is gone.
  bool Begin(Verdict verdict, const BodyHeaders& headers);
  // Stores the body's next bytes; false when the file system would not take
  // them all.
  bool Write(const char* data, size_t size);
  // Forgets what is stored: the whole file is asked for anew.
  void Forget();
  // Moves the file to `path`, never over an existing file, and forgets it.
  bool MoveTo(const wxString& path);
  // Removes the file, and forgets what it held.
  void Discard();

  const wxString& Path() const { return path_; }
  wxFileOffset Stored() const { return stored_; }
  // The whole file's length, or -1 while it is unknown.
  wxFileOffset Total() const { return total_; }
  // The hexadecimal SHA-256 digest of the bytes stored, as they were
  // written: what another program writes into the file later is not in it.
  wxString Sha256() const;

 private:
  bool SameVersion(const BodyHeaders& headers) const;
  void Close();

  wxString path_;
  int fd_ = -1;
  wxFileOffset stored_ = 0;
  wxFileOffset total_ = -1;
  wxString validator_;
  GChecksum* digest_;
};
