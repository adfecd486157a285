// The handler between web requests and their owner: each piece of a body
// reaches the owner while the toolkit hands it over, states in the loop's
// turn, and nothing once the owner is gone.
#include <gtest/gtest.h>
#include <wx/webrequest.h>

#include "core/liveness.h"
#include "download/request_relay.h"
#include "harness/wait.h"

namespace {

class Owner : public wxEvtHandler {
 public:
  Owner() {
    Bind(wxEVT_WEBREQUEST_DATA, [this](wxWebRequestEvent&) { ++pieces; });
    Bind(wxEVT_WEBREQUEST_STATE, [this](wxWebRequestEvent&) { ++states; });
  }
  int pieces = 0;
  int states = 0;
};

wxWebRequestEvent* Event(wxEventType type) { return new wxWebRequestEvent(type, 1, wxWebRequest::State_Active); }

TEST(RequestRelayTest, PiecesOfABodyArriveAtOnceAndStatesInTheLoopsTurn) {
  Owner owner;
  Liveness liveness;
  auto* relay = new RequestRelay(&owner, liveness.Take());
  relay->QueueEvent(Event(wxEVT_WEBREQUEST_DATA));
  // Queued, the pieces of a large body would pile up in memory while the
  // socket stays readable.
  EXPECT_EQ(owner.pieces, 1);
  relay->QueueEvent(Event(wxEVT_WEBREQUEST_STATE));
  EXPECT_EQ(owner.states, 0);
  qvtest::Settle();
  EXPECT_EQ(owner.states, 1);

  liveness.End();
  relay->QueueEvent(Event(wxEVT_WEBREQUEST_DATA));
  EXPECT_EQ(owner.pieces, 1) << "the owner is gone";
  relay->Release(false);
}

}  // namespace
