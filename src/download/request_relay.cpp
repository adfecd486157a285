#include "download/request_relay.h"

#include <wx/app.h>

namespace {
bool IsTerminal(wxWebRequest::State state) {
  return state == wxWebRequest::State_Completed || state == wxWebRequest::State_Failed ||
         state == wxWebRequest::State_Cancelled || state == wxWebRequest::State_Unauthorized;
}
}  // namespace

RequestRelay::RequestRelay(wxEvtHandler* target) : target_(target) {
  Bind(wxEVT_WEBREQUEST_STATE, &RequestRelay::OnState, this);
}

void RequestRelay::Detach(bool requestRunning) {
  target_ = nullptr;
  if (!requestRunning) delete this;
}

void RequestRelay::OnState(wxWebRequestEvent& event) {
  if (target_ != nullptr) {
    target_->ProcessEvent(event);
  } else if (IsTerminal(event.GetState())) {
    // The request still refers to this handler until the event returns.
    wxTheApp->ScheduleForDestruction(this);
  }
}
