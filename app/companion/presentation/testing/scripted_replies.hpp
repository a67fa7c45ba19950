#pragma once
// The answers of a fake collaborator, call by call: each call takes the next scripted step, which
// answers at once, or suspends until the test releases it (or the caller is cancelled, as a deadline or
// a teardown does); without a step it answers with the fake's own default for that call.
//
//   replies.holdNext();                        // the next call waits
//   ... io.poll(); EXPECT_TRUE(replies.held().isWaiting());
//   replies.held().release(failure);           // and now answers
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/one_shot.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern::companion_presentation_testing {

// One call that waits for the test.
template <class Result>
class HeldReply {
 public:
  void release(Result result) { reply_.resume(std::move(result)); }
  // A call is suspended on it now.
  bool isWaiting() const { return waiting_; }
  // A call reached it (it may have ended since).
  bool wasReached() const { return reached_; }
  // The waiting call was cancelled before the test released it.
  bool wasCancelled() const { return cancelled_; }

  // The parameter keeps the hold alive in the waiting call's frame.
  boost::asio::awaitable<Result> wait(std::shared_ptr<HeldReply> /*kept*/) {
    reached_ = waiting_ = true;
    try {
      Result result = co_await reply_.wait();
      waiting_ = false;
      co_return result;
    } catch (const boost::system::system_error&) {
      waiting_ = false;
      cancelled_ = true;
      throw;
    }
  }

 private:
  foundation::OneShot<Result> reply_;
  bool reached_ = false;
  bool waiting_ = false;
  bool cancelled_ = false;
};

template <class Result>
class ScriptedReplies {
 public:
  void answerNext(Result result) { script_.emplace_back(std::move(result)); }
  // Every later call without a step of its own answers `result` instead of the fake's default.
  void answerAlways(Result result) { always_.emplace(std::move(result)); }
  HeldReply<Result>& holdNext() {
    auto held = std::make_shared<HeldReply<Result>>();
    script_.emplace_back(held);
    holds_.push_back(held);
    return *held;
  }
  // The newest hold.
  HeldReply<Result>& held() {
    if (holds_.empty()) foundation::contractViolation("no call of this fake was held");
    return *holds_.back();
  }
  int calls() const { return calls_; }

  // For the fake's asynchronous calls.
  boost::asio::awaitable<Result> reply(Result byDefault) {
    ++calls_;
    if (script_.empty()) co_return always_ ? *always_ : std::move(byDefault);
    auto step = std::move(script_.front());
    script_.pop_front();
    if (auto* held = std::get_if<std::shared_ptr<HeldReply<Result>>>(&step)) {
      auto waiting = *held;
      co_return co_await waiting->wait(waiting);
    }
    co_return std::move(std::get<Result>(step));
  }
  // For the fake's synchronous calls, which cannot wait.
  Result replyNow(Result byDefault) {
    ++calls_;
    if (script_.empty()) return always_ ? *always_ : std::move(byDefault);
    auto step = std::move(script_.front());
    script_.pop_front();
    if (!std::holds_alternative<Result>(step)) foundation::contractViolation("a synchronous call cannot be held");
    return std::move(std::get<Result>(step));
  }

 private:
  std::deque<std::variant<Result, std::shared_ptr<HeldReply<Result>>>> script_;
  std::deque<std::shared_ptr<HeldReply<Result>>> holds_;
  std::optional<Result> always_;
  int calls_ = 0;
};

}  // namespace wayfern::companion_presentation_testing
