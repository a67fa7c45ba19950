#include "app/conversation/first_message/coordinator/first_message_prepare.hpp"

#include <utility>

namespace wayfern {

bool isFirstMessagePrepareParams(const VadedJSONValue& params) {
  const auto* object = params.ifObject();
  if (!object || object->size() != 1) return false;
  const auto* threadMember = foundation::findMember(*object, "thread");
  const auto* thread = threadMember ? threadMember->ifObject() : nullptr;
  if (!thread) return false;
  const auto* source = foundation::findString(*thread, "threadSource");
  const auto* history = foundation::findString(*thread, "historyMode");
  return source && *source == "user" && history && *history == "paginated" && !thread->contains("ephemeral") &&
         !thread->contains("input");
}

boost::asio::awaitable<void> handleFirstMessagePrepare(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                       std::shared_ptr<AgentRuntimeBus> bus) {
  using Failure = ConversationWebItemFailure;
  const auto coordinator = host.firstMessageCoordinator();
  if (host.threadID() || !coordinator || !isFirstMessagePrepareParams(command.params)) {
    co_await host.sendFailure(command.requestID, command.generation, Failure::firstMessagePayloadInvalid());
    co_return;
  }
  auto thread = *command.params.find("thread");
  auto prewarmed = co_await coordinator->prewarm(std::move(thread), std::move(bus));
  if (!prewarmed) {
    co_await host.sendFailure(command.requestID, command.generation, Failure::firstMessage(std::move(prewarmed.error())));
    co_return;
  }
  // co_await-temporary: constructor
  co_await host.deliverCommandResult(command.requestID, command.generation, VadedJSONValue(VadedJSONObject{}));
}

}  // namespace wayfern
