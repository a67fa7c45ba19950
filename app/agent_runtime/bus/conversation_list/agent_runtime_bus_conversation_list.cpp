// The bus's conversation-list observers: registration, fan-out with a lag notice for an observer that
// fell behind, and the path from a thread notification to published evidence, holding back the
// thread starts of prewarmed threads until they are handed out.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::conversationListChanges(
    std::shared_ptr<ConversationListChangeStream> stream, foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), stream = std::move(stream), observerID]() mutable
                  -> boost::asio::awaitable<void> {
    self->observers_.observeConversationList(std::move(stream), observerID, self->runtimeGeneration_);
    co_return;
  });
}

void AgentRuntimeBus::publishConversationListChange(const AgentRuntimeConversationListChangeEvidence& evidence) {
  observers_.publishConversationListChange(evidence, runtimeGeneration_);
}

boost::asio::awaitable<void> AgentRuntimeBus::publishThreadNotification(const std::string& method,
                                                                        const std::optional<VadedJSONValue>& params) {
  // A fork is recorded on its parent's service before anyone learns of it.
  if (method == "thread/started") co_await threadModelServices_.inheritForFork(params);
  auto evidence = AgentRuntimeConversationListChangeEvidence::initFromNotification(method, params);
  if (!evidence) {
    // The change cannot be applied: observers reload the list instead.
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::deliveryLag(runtimeGeneration_));
    co_return;
  }
  if (!*evidence) co_return;
  if (const auto* started = std::get_if<ConversationHistoryStartedThreadProjection>(&(*evidence)->payload());
      started && (*evidence)->kind() == AgentRuntimeConversationListChangeEvidence::Case::started) {
    if (prewarm_.preparedStarts().holdBack(*started)) co_return;
  }
  publishConversationListChange(**evidence);
}

void AgentRuntimeBus::publishThreadStarted(const ThreadID& threadID) {
  if (auto started = prewarm_.preparedStarts().release(threadID)) {
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(*started)));
  }
}

void AgentRuntimeBus::flushBufferedThreadStarts() {
  for (auto& started : prewarm_.preparedStarts().releaseUnprepared()) {
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(started)));
  }
}

}  // namespace wayfern
