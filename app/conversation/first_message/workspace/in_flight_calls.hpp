#pragma once
// The calls of an actor that are under way on its strand, and a wait for the moment none is. A call
// counts while a `Scope` made for it lives, however its body ends (an exception, a cancelled await),
// so nobody is left waiting. Strand only.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern {

class InFlightCalls {
 public:
  class [[nodiscard]] Scope {
   public:
    explicit Scope(InFlightCalls& calls) : calls_(calls) { calls_.begin(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { calls_.end(); }

   private:
    InFlightCalls& calls_;
  };

  bool any() const { return count_ > 0; }

  // Returns once no call is under way; at once when none is.
  boost::asio::awaitable<void> idle() {
    if (count_ == 0) co_return;
    const auto ended = ended_;
    (void)co_await ended->wait();
  }

 private:
  void begin() {
    if (count_++ == 0) ended_ = std::make_shared<foundation::SharedOutcome<bool>>();
  }
  void end() {
    if (--count_ == 0) ended_->resolve(true);
  }

  int count_ = 0;
  std::shared_ptr<foundation::SharedOutcome<bool>> ended_;
};

}  // namespace wayfern
