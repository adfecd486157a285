/*
 * Swaps and releases a single child so that one let go no longer reports to the owner.
 */
#include "system/process/owned_child.h"

#include "system/process/child_process.h"

ChildProcess& OwnedChild::Renew() {
  LetGo();
  child_ = new ChildProcess(owner_, liveness_.Take());
  return *child_;
}

void OwnedChild::LetGo(bool stop) {
  if (child_ == nullptr) return;
  if (stop) child_->Stop();
  // This comes before Release, which expects a dead token: a child still running then deletes
  // itself in OnTerminate instead of notifying the owner.
  liveness_.End();
  child_->Release();
  child_ = nullptr;
}

bool OwnedChild::IsRunning() const { return child_ != nullptr && child_->IsRunning(); }
