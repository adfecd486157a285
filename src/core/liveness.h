#pragma once
#include <memory>

// One rule for work that may end after its owner is gone. The owner holds a
// Liveness; what must outlive it (a web request's event handler, a proxy
// lookup, a child process let go) holds a Token taken from it and asks the
// token before it calls the owner. End() kills every token taken so far:
// the owner calls it when it lets the work go, by its destruction or when
// it starts over; tokens taken afterwards live.
class Liveness {
 public:
  class Token {
   public:
    bool IsAlive() const { return !alive_.expired(); }

   private:
    friend class Liveness;
    explicit Token(std::weak_ptr<const bool> alive) : alive_(std::move(alive)) {}
    std::weak_ptr<const bool> alive_;
  };

  Liveness() = default;
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;

  Token Take() const { return Token(alive_); }
  void End() { alive_ = std::make_shared<const bool>(true); }

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
