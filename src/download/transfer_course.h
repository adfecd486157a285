#pragma once
#include <optional>

#include <wx/string.h>

#include "download/partial_file.h"

// Where the current request stands, from its start to its end, one step at
// a time, with what that step knows. Every move between steps is in
// transfer_course.cpp.
class TransferCourse {
 public:
  enum class Step {
    Idle,
    // Asked for; no answer's body judged yet.
    Requesting,
    // The answer judged by its headers: its body is the file's, whole or
    // its rest, or not.
    Receiving,
    // Stopped for a reason of the downloader's own (a stall, the disk, a
    // failed write, a body without end); the transfer has yet to end.
    Stopping,
    // Between a break and the request for the rest.
    Pausing,
    // Failed; the failure waits for a second handshake to explain it.
    Explaining,
    Finished,
    Failed,
  };

  Step GetStep() const { return step_; }

  // A new file: no resume counted.
  void BeginFile() { resumes_ = 0; }
  // A new request, for the rest of the stored file where `askedForRest`.
  void Request(bool askedForRest);
  // The answer's headers say what its body is; a stop stays a stop.
  void Judge(PartialFile::Verdict verdict);
  void Stop(const wxString& reason, bool stall);
  // Counts the resume that the pause leads to.
  void Pause();
  void Explain(const wxString& failure);
  void Finish() { MoveTo(Step::Finished); }
  void Fail() { MoveTo(Step::Failed); }

  bool AskedForRest() const { return askedForRest_; }
  bool Judged() const { return verdict_.has_value(); }
  std::optional<PartialFile::Verdict> GetVerdict() const { return verdict_; }
  // Whether the answer's body is the file's, whole or its rest.
  bool Writing() const;
  bool Stopped() const { return step_ == Step::Stopping; }
  bool Pausing() const { return step_ == Step::Pausing; }
  bool Explaining() const { return step_ == Step::Explaining; }
  bool StoppedByStall() const { return Stopped() && stall_; }
  const wxString& StopReason() const { return reason_; }
  // The failure waiting for its explanation.
  const wxString& Unexplained() const { return reason_; }
  // The resumes so far, counted from 1.
  int Resumes() const { return resumes_; }

 private:
  void MoveTo(Step step);

  Step step_ = Step::Idle;
  bool askedForRest_ = false;
  std::optional<PartialFile::Verdict> verdict_;
  // Why the request was stopped, or the failure to explain.
  wxString reason_;
  bool stall_ = false;
  int resumes_ = 0;
};
