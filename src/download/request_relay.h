#pragma once
#include <wx/event.h>
#include <wx/webrequest.h>

// The event handler that web requests report to. A request keeps a raw
// pointer to its handler until it reaches a terminal state, so the relay
// outlives its owner: once detached, it swallows the remaining events and
// deletes itself after the last one.
class RequestRelay : public wxEvtHandler {
 public:
  explicit RequestRelay(wxEvtHandler* target);

  // Called instead of delete by the owner. `requestRunning` says whether a
  // request may still report to the relay.
  void Detach(bool requestRunning);

 private:
  ~RequestRelay() override = default;
  void OnState(wxWebRequestEvent& event);

  wxEvtHandler* target_;
};
