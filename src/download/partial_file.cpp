#include "download/partial_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/webrequest.h>

namespace {

constexpr int kHttpOk = 200;
constexpr int kHttpPartialContent = 206;
constexpr int kHttpRangeNotSatisfiable = 416;
// A file changed this little before an answer could have changed again
// within the same second, unseen by its date (RFC 9110, 13.1.5).
constexpr long kStrongDateSeconds = 60;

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

// Whether a part is the rest of a file of which `stored` bytes are kept and
// whose length is `total` (-1 while unknown): it starts after them, ends at
// the file's last byte, and its body holds the range, no more, no less.
bool IsRest(const ContentRange& range, wxFileOffset stored, wxFileOffset total, wxFileOffset bodyLength) {
  if (range.total != -1 && total != -1 && range.total != total) return false;
  const wxFileOffset whole = range.total != -1 ? range.total : total;
  const bool toTheEnd = whole == -1 || range.last == whole - 1;
  const bool bodyFits = bodyLength == -1 || bodyLength == range.last - range.first + 1;
  return range.first == stored && toTheEnd && bodyFits;
}

std::optional<wxDateTime> HttpDate(const wxString& text) {
  wxDateTime date;
  wxString::const_iterator end;
  if (text.empty() || !date.ParseRfc822Date(text, &end) || end != text.end()) return std::nullopt;
  return date;
}

// A date tells versions apart only when the file had not changed for a
// while when the answer was made.
bool IsStrongDate(const BodyHeaders& headers) {
  const auto modified = HttpDate(headers.lastModified);
  const auto answered = HttpDate(headers.date);
  return modified && answered && (*answered - *modified).GetSeconds() >= kStrongDateSeconds;
}

// A weak entity tag may not condition a range, nor may a weak date (RFC
// 9110, 13.1.5); without either, nothing does.
wxString Validator(const BodyHeaders& headers) {
  if (!headers.etag.empty() && !headers.etag.StartsWith("W/")) return headers.etag;
  return IsStrongDate(headers) ? headers.lastModified : wxString();
}

}  // namespace

PartialFile::PartialFile() : digest_(g_checksum_new(G_CHECKSUM_SHA256)) {}

PartialFile::~PartialFile() {
  Discard();
  g_checksum_free(digest_);
}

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

wxString PartialFile::Sha256() const {
  // A digest's text ends its updates: it is read from a copy.
  GChecksum* copy = g_checksum_copy(digest_);
  const wxString text = g_checksum_get_string(copy);
  g_checksum_free(copy);
  return text;
}

void PartialFile::Forget() {
  g_checksum_reset(digest_);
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
  if (!range || !IsRest(*range, stored_, total_, headers.contentLength) || !SameVersion(headers))
    return Verdict::StartOver;
  return Verdict::Append;
}

bool PartialFile::SameVersion(const BodyHeaders& headers) const {
  return validator_ == (validator_.StartsWith("\"") ? headers.etag : headers.lastModified);
}

bool PartialFile::Begin(Verdict verdict, const BodyHeaders& headers) {
  if (fd_ < 0) return false;
  if (verdict == Verdict::Append) {
    // Where the first answer told no length, the part tells it.
    const auto range = ParseContentRange(headers.contentRange);
    if (total_ == -1 && range) total_ = range->total;
    return true;
  }
  if (verdict != Verdict::Replace) return false;
  Forget();
  total_ = headers.contentLength;
  validator_ = Validator(headers);
  return ftruncate(fd_, 0) == 0;
}

bool PartialFile::Write(const char* data, size_t size) {
  g_checksum_update(digest_, reinterpret_cast<const guchar*>(data), static_cast<gssize>(size));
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
