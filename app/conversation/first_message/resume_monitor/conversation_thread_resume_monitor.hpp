#pragma once
// Carries the answer of a thread resume from the conversation web item, which learns it, to the
// companion's conversation switch, which waits for it. An answer that comes before anybody listens
// is kept; a late listener gets the last one at once. Success and the end of the observation are
// final; any other failure may still be followed by a later answer.
#include <memory>
#include <optional>
#include <variant>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_ids/thread_id.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

class ConversationThreadResumeOutcome {
 public:
  static ConversationThreadResumeOutcome succeeded(ThreadID threadID) { return ConversationThreadResumeOutcome(std::move(threadID)); }
  static ConversationThreadResumeOutcome failed(ConversationWebItemFailure failure) {
    return ConversationThreadResumeOutcome(std::move(failure));
  }

  const ThreadID* succeededThread() const { return std::get_if<ThreadID>(&value_); }
  const ConversationWebItemFailure* failure() const { return std::get_if<ConversationWebItemFailure>(&value_); }
  // Success, or the end of the resume's observation: nothing can follow.
  bool isFinal() const {
    return succeededThread() || failure()->kind() == ConversationWebItemFailure::Case::threadResumeObservationEnded;
  }

  friend bool operator==(const ConversationThreadResumeOutcome&, const ConversationThreadResumeOutcome&) = default;

 private:
  using Value = std::variant<ThreadID, ConversationWebItemFailure>;
  explicit ConversationThreadResumeOutcome(Value value) : value_(std::move(value)) {}
  Value value_;
};

class ConversationThreadResumeMonitor final : public foundation::Actor {
 public:
  using OutcomeStream = foundation::BoundedStream<ConversationThreadResumeOutcome>;

  explicit ConversationThreadResumeMonitor(const boost::asio::any_io_executor& executor) : Actor(executor) {}

  // A new listener: its stream keeps only the newest answer not yet read, starts with the recorded
  // answer, and ends after a final one. An earlier listener's stream ends.
  boost::asio::awaitable<std::shared_ptr<OutcomeStream>> waitForOutcome();
  // Records an answer and hands it to the listener; ignored once a final answer was recorded.
  boost::asio::awaitable<void> finish(ConversationThreadResumeOutcome outcome);

 private:
  std::optional<ConversationThreadResumeOutcome> outcome_;
  std::shared_ptr<OutcomeStream> continuation_;
  bool finished_ = false;
};

}  // namespace wayfern
