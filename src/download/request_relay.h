#pragma once
#include <wx/event.h>
#include <wx/webrequest.h>

#include "core/liveness.h"

// The event handler that web requests report to. A request keeps a raw
// pointer to its handler until it reaches a terminal state, so the relay
// outlives its owner: once the owner's token is dead, it swallows the
// remaining events and deletes itself after the last one. A body that the
// toolkit does not store reaches the owner as it arrives, in order.
class RequestRelay : public wxEvtHandler {
 public:
  RequestRelay(wxEvtHandler* target, Liveness::Token owner);

  // Called instead of delete by the owner, which has ended the token.
  // `requestRunning` says whether a request may still report to the relay.
  void Release(bool requestRunning);

  // The toolkit queues each piece of a body it does not store. While the
  // socket stays readable the loop reads on before it handles queued
  // events, so a large body would pile up in memory: each piece is handed
  // over at once instead.
  void QueueEvent(wxEvent* event) override;

 private:
  ~RequestRelay() override = default;
  void OnState(wxWebRequestEvent& event);
  void OnData(wxWebRequestEvent& event);

  wxEvtHandler* target_;
  Liveness::Token owner_;
};
