#include "download/partial_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/webrequest.h>

namespace {

constexpr int kHttpOk = 200;
constexpr int kHttpPartialContent = 206;
constexpr int kHttpRangeNotSatisfiable = 416;

struct ContentRange {
  wxFileOffset first = 0;
  wxFileOffset last = 0;
  // -1 where the server wrote "*".
  wxFileOffset total = -1;
};

std::optional<wxFileOffset> Number(const wxString& text) {
  wxULongLong_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != wxString::npos || !text.ToULongLong(&value) ||
      value > static_cast<wxULongLong_t>(wxINT64_MAX))
    return std::nullopt;
  return static_cast<wxFileOffset>(value);
}

// "bytes FIRST-LAST/TOTAL" or "bytes FIRST-LAST/*".
std::optional<ContentRange> ParseContentRange(const wxString& header) {
  wxString rest;
  if (!header.StartsWith("bytes ", &rest)) return std::nullopt;
  const wxString span = rest.BeforeFirst('/');
  const wxString total = rest.AfterFirst('/');
  const auto first = Number(span.BeforeFirst('-'));
  const auto last = Number(span.AfterFirst('-'));
  if (!first || !last || *last < *first || total.empty()) return std::nullopt;
  ContentRange range{*first, *last, -1};
  if (total == "*") return range;
  const auto whole = Number(total);
  if (!whole || *whole <= *last) return std::nullopt;
  range.total = *whole;
  return range;
}

// A weak entity tag may not condition a range (RFC 9110, 13.1.5); the
// date then serves.
wxString Validator(const BodyHeaders& headers) {
  if (!headers.etag.empty() && !headers.etag.StartsWith("W/")) return headers.etag;
  return headers.lastModified;
}

}  // namespace

PartialFile::~PartialFile() { Discard(); }

bool PartialFile::Create(const wxString& dir) {
  Discard();
  std::string pattern = wxFileName(dir, "quenvar-master-download-XXXXXX").GetFullPath().utf8_string();
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  path_ = wxString::FromUTF8(pattern);
  return true;
}

void PartialFile::Discard() {
  Close();
  if (!path_.empty()) unlink(path_.utf8_str());
  path_.clear();
  Forget();
}

void PartialFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void PartialFile::Forget() {
  stored_ = 0;
  total_ = -1;
  validator_.clear();
}

void PartialFile::AskForRest(wxWebRequest& request) const {
  request.SetHeader("Range", wxString::Format("bytes=%lld-", static_cast<long long>(stored_)));
  request.SetHeader("If-Range", validator_);
}

PartialFile::Verdict PartialFile::Judge(const BodyHeaders& headers, bool askedForRest) const {
  if (headers.status == kHttpOk) return Verdict::Replace;
  // Only an answer to a request for the rest may carry a part of the file.
  if (!askedForRest) return Verdict::NotTheFile;
  if (headers.status == kHttpRangeNotSatisfiable) return Verdict::StartOver;
  if (headers.status != kHttpPartialContent) return Verdict::NotTheFile;
  const auto range = ParseContentRange(headers.contentRange);
  const bool sameLength = range && (range->total == -1 || total_ == -1 || range->total == total_);
  if (!range || range->first != stored_ || !sameLength || !SameVersion(headers)) return Verdict::StartOver;
  return Verdict::Append;
}

bool PartialFile::SameVersion(const BodyHeaders& headers) const {
  return validator_ == (validator_.StartsWith("\"") ? headers.etag : headers.lastModified);
}

bool PartialFile::Begin(Verdict verdict, const BodyHeaders& headers) {
  if (fd_ < 0) return false;
  if (verdict == Verdict::Append) return true;
  if (verdict != Verdict::Replace) return false;
  Forget();
  total_ = headers.contentLength;
  validator_ = Validator(headers);
  return ftruncate(fd_, 0) == 0;
}

bool PartialFile::Write(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = pwrite(fd_, data, size, stored_);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
    stored_ += written;
  }
  return true;
}

bool PartialFile::MoveTo(const wxString& path) {
  wxLogNull noPopups;  // the caller reports the failure
  if (path_.empty() || !wxRenameFile(path_, path, false)) return false;
  Close();
  path_.clear();
  Forget();
  return true;
}
