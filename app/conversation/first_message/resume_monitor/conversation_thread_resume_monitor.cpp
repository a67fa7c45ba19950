#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"

#include <utility>

namespace wayfern {

boost::asio::awaitable<std::shared_ptr<ConversationThreadResumeMonitor::OutcomeStream>>
ConversationThreadResumeMonitor::waitForOutcome() {
  return onStrand([this]() -> boost::asio::awaitable<std::shared_ptr<OutcomeStream>> {
    auto stream = std::make_shared<OutcomeStream>(foundation::StreamBuffering::newestOnly());
    if (continuation_) continuation_->finish();
    continuation_ = stream;
    if (outcome_) stream->yield(*outcome_);
    if (finished_) stream->finish();
    co_return stream;
  });
}

boost::asio::awaitable<void> ConversationThreadResumeMonitor::finish(ConversationThreadResumeOutcome outcome) {
  return onStrand([this, outcome = std::move(outcome)]() -> boost::asio::awaitable<void> {
    if (finished_) co_return;
    outcome_ = outcome;
    if (continuation_) continuation_->yield(outcome);
    if (outcome.isFinal()) {
      finished_ = true;
      if (continuation_) continuation_->finish();
      continuation_.reset();
    }
    co_return;
  });
}

}  // namespace wayfern
