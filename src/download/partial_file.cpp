#include "download/partial_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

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

// Closes the descriptor it holds.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Copies `bytes` from the start of `from` to `to` at `at`: inside the
// kernel where it can, through a buffer where it cannot (a kernel before
// 4.5, a file system that refuses).
bool CopyBytes(int from, int to, wxFileOffset at, wxFileOffset bytes) {
  loff_t in = 0;
  loff_t out = at;
  while (in < bytes) {
    const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<size_t>(bytes - in), 0);
    if (copied > 0) continue;
    if (copied < 0 && errno == EINTR) continue;
    if (copied == 0 || (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP)) return false;
    std::vector<char> buffer(1 << 20);
    for (ssize_t got; in < bytes; in += got, out += got) {
      got = pread(from, buffer.data(), std::min<wxFileOffset>(buffer.size(), bytes - in), in);
      if (got <= 0 || pwrite(to, buffer.data(), static_cast<size_t>(got), out) != got) return false;
    }
  }
  return true;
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
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  path_ = wxString::FromUTF8(pattern);
  return true;
}

void PartialFile::Discard() {
  if (!path_.empty()) unlink(path_.utf8_str());
  path_.clear();
  Forget();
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

bool PartialFile::Take(Verdict verdict, const BodyHeaders& headers, const wxString& part, wxFileOffset bytes) {
  if (path_.empty()) return false;
  if (verdict == Verdict::Replace) return Replace(headers, part, bytes);
  return verdict == Verdict::Append && Append(part, bytes);
}

bool PartialFile::Replace(const BodyHeaders& headers, const wxString& part, wxFileOffset bytes) {
  Forget();
  if (rename(part.utf8_str(), path_.utf8_str()) != 0) return false;
  stored_ = bytes;
  total_ = headers.contentLength;
  validator_ = Validator(headers);
  return true;
}

bool PartialFile::Append(const wxString& part, wxFileOffset bytes) {
  const FileDescriptor from(open(part.utf8_str(), O_RDONLY | O_CLOEXEC));
  const FileDescriptor to(open(path_.utf8_str(), O_WRONLY | O_CLOEXEC));
  if (!from.IsOpen() || !to.IsOpen() || !CopyBytes(from.Get(), to.Get(), stored_, bytes)) return false;
  stored_ += bytes;
  return true;
}

bool PartialFile::MoveTo(const wxString& path) {
  wxLogNull noPopups;  // the caller reports the failure
  if (path_.empty() || !wxRenameFile(path_, path, false)) return false;
  path_.clear();
  return true;
}
