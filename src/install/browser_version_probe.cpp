#include "install/browser_version_probe.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include "system/process/bounded_run.h"

namespace {

// What one fgets call into a 512-byte buffer last held, kept as the output
// arrives: the last line, or the last piece of at most 511 bytes of a longer
// one. Nothing else of the output is kept.
class LastPiece {
 public:
  void Add(const char* bytes, size_t count) {
    constexpr size_t kMaxPiece = 511;
    for (size_t i = 0; i < count; ++i) {
      piece_ += bytes[i];
      if (bytes[i] == '\n' || piece_.size() == kMaxPiece) last_.swap(piece_), piece_.clear();
    }
  }
  std::string Get() const { return piece_.empty() ? last_ : piece_; }

 private:
  std::string last_;
  std::string piece_;
};

// The version in the last piece of a probe's output: its second
// blank-separated word.
wxString VersionOfLastPiece(const std::string& piece) {
  const wxString text(piece.c_str(), wxConvLibc);
  wxString lastPiece;
  wxStringTokenizer pieces(text, "\n", wxTOKEN_DEFAULT);
  while (pieces.HasMoreTokens()) lastPiece = pieces.GetNextToken();
  return lastPiece.AfterFirst(' ').BeforeFirst(' ');
}

}  // namespace

wxString ParseBrowserVersionOutput(const std::string& output) {
  LastPiece last;
  last.Add(output.data(), output.size());
  return VersionOfLastPiece(last.Get());
}

wxString GetBrowserVersion(const wxString& executable, int timeoutMs) {
  if (!wxFileExists(executable)) return wxString();
  // Far more than a version line: only a line longer than this could read
  // differently from the whole output.
  constexpr size_t kKeep = 64 * 1024;
  const ChildResult run = RunBounded({executable, "--version"}, std::chrono::milliseconds(timeoutMs), kKeep);
  return run.outputComplete ? ParseBrowserVersionOutput(run.output) : wxString();
}
