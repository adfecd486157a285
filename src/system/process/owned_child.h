#pragma once
#include <wx/event.h>

#include "core/liveness.h"

class ChildProcess;

// An owner's child process, one at a time, under the rule for late
// completions: the child holds a token of the owner's liveness and asks it
// when it ends. Letting the child go (for a new one, or with the owner)
// ends that liveness: a child that has ended is deleted at once, one that
// still runs finishes on its own, still drained, and deletes itself.
class OwnedChild {
 public:
  explicit OwnedChild(wxEvtHandler* owner) : owner_(owner) {}
  ~OwnedChild() { LetGo(); }

  OwnedChild(const OwnedChild&) = delete;
  OwnedChild& operator=(const OwnedChild&) = delete;

  // A new child that reports its end to the owner; the previous one is let
  // go.
  ChildProcess& Renew();
  // Lets the child go; `stop` first kills a child (with what it started)
  // whose work is of no use without its owner.
  void LetGo(bool stop = false);
  // The current child, or none.
  ChildProcess* Get() const { return child_; }
  bool IsRunning() const;

 private:
  wxEvtHandler* owner_;
  Liveness liveness_;
  ChildProcess* child_ = nullptr;
};
