#include "download/transfer_course.h"

#include <wx/debug.h>

namespace {

using Step = TransferCourse::Step;

// Whether a request's course may go from one step to another: a body is
// judged while asked for (or after a stop); a request stops, pauses, waits
// for its explanation or finishes only while it runs; a new request and a
// failure may come at any time.
bool Allowed(Step from, Step to) {
  const bool running = from == Step::Requesting || from == Step::Receiving || from == Step::Stopping;
  switch (to) {
    case Step::Receiving:
      return from == Step::Requesting;
    case Step::Stopping:
    case Step::Pausing:
    case Step::Explaining:
    case Step::Finished:
      return running;
    case Step::Idle:
      return false;
    default:
      return true;
  }
}

}  // namespace

void TransferCourse::MoveTo(Step step) {
  wxASSERT_MSG(Allowed(step_, step), "a transfer's course cannot take this step");
  step_ = step;
}

void TransferCourse::Request(bool askedForRest) {
  MoveTo(Step::Requesting);
  askedForRest_ = askedForRest;
  verdict_.reset();
  reason_.clear();
  stall_ = false;
}

void TransferCourse::Judge(PartialFile::Verdict verdict) {
  verdict_ = verdict;
  if (!Stopped()) MoveTo(Step::Receiving);
}

void TransferCourse::Stop(const wxString& reason, bool stall) {
  // A second cause keeps the first one's stall: the break may still be
  // resumed.
  stall_ = stall || (Stopped() && stall_);
  MoveTo(Step::Stopping);
  reason_ = reason;
}

void TransferCourse::Pause() {
  MoveTo(Step::Pausing);
  ++resumes_;
}

void TransferCourse::Explain(const wxString& failure) {
  MoveTo(Step::Explaining);
  reason_ = failure;
}

bool TransferCourse::Writing() const {
  return verdict_ == PartialFile::Verdict::Append || verdict_ == PartialFile::Verdict::Replace;
}
