// The bus's conversation-list observers: registration, fan-out with a lag notice for an observer that
// fell behind, and the path from a thread notification to published evidence, holding back the
// thread starts of prewarmed threads until they are handed out.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::conversationListChanges(
    std::shared_ptr<ConversationListChangeStream> stream, foundation::Uuid observerID) {
  return onStrand([self = shared_from_this(), stream = std::move(stream), observerID]() mutable
                  -> boost::asio::awaitable<void> {
    auto& launch = self->core_->launch();
    launch.observers().observeConversationList(std::move(stream), observerID, launch.generation());
    co_return;
  });
}

void AgentRuntimeBusCore::publishConversationListChange(const AgentRuntimeConversationListChangeEvidence& evidence) {
  launch_.observers().publishConversationListChange(evidence, launch_.generation());
}

boost::asio::awaitable<void> AgentRuntimeBusCore::publishThreadNotification(const std::string& method,
                                                                        const std::optional<VadedJSONValue>& params) {
  // A fork is recorded on its parent's service before anyone learns of it.
  if (method == "thread/started") co_await modelServices_.inheritForFork(params);
  auto evidence = AgentRuntimeConversationListChangeEvidence::initFromNotification(method, params);
  if (!evidence) {
    // The change cannot be applied: observers reload the list instead.
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::deliveryLag(launch_.generation()));
    co_return;
  }
  if (!*evidence) co_return;
  if (const auto* started = std::get_if<ConversationHistoryStartedThreadProjection>(&(*evidence)->payload());
      started && (*evidence)->kind() == AgentRuntimeConversationListChangeEvidence::Case::started) {
    if (prewarm_.preparedStarts().holdBack(*started)) co_return;
  }
  publishConversationListChange(**evidence);
}

void AgentRuntimeBusCore::publishThreadStarted(const ThreadID& threadID) {
  if (auto started = prewarm_.preparedStarts().release(threadID)) {
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(*started)));
  }
}

void AgentRuntimeBusCore::flushBufferedThreadStarts() {
  for (auto& started : prewarm_.preparedStarts().releaseUnprepared()) {
    publishConversationListChange(AgentRuntimeConversationListChangeEvidence::started(std::move(started)));
  }
}

}  // namespace wayfern
