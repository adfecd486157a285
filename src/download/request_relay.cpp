#include "download/request_relay.h"

#include <wx/app.h>
#include <wx/thread.h>

namespace {
bool IsTerminal(wxWebRequest::State state) {
  return state == wxWebRequest::State_Completed || state == wxWebRequest::State_Failed ||
         state == wxWebRequest::State_Cancelled || state == wxWebRequest::State_Unauthorized;
}
}  // namespace

RequestRelay::RequestRelay(wxEvtHandler* target, Liveness::Token owner) : target_(target), owner_(std::move(owner)) {
  Bind(wxEVT_WEBREQUEST_STATE, &RequestRelay::OnState, this);
  Bind(wxEVT_WEBREQUEST_DATA, &RequestRelay::OnData, this);
}

void RequestRelay::QueueEvent(wxEvent* event) {
  // Only the GUI thread may hand a piece over at once; the toolkit's curl
  // backend reads there.
  if (event->GetEventType() != wxEVT_WEBREQUEST_DATA || !wxIsMainThread()) {
    wxEvtHandler::QueueEvent(event);
    return;
  }
  ProcessEvent(*event);
  delete event;
}

void RequestRelay::OnData(wxWebRequestEvent& event) {
  if (owner_.IsAlive()) target_->ProcessEvent(event);
}

void RequestRelay::Release(bool requestRunning) {
  if (!requestRunning) delete this;
}

void RequestRelay::OnState(wxWebRequestEvent& event) {
  if (owner_.IsAlive()) {
    target_->ProcessEvent(event);
  } else if (IsTerminal(event.GetState())) {
    // The request still refers to this handler until the event returns.
    wxTheApp->ScheduleForDestruction(this);
  }
}
