#include "app/agent_runtime/bus/events/notification_delivery_scope.hpp"

namespace wayfern {

std::expected<AgentRuntimeDeliveryScope, AgentRuntimeRoutingFailure> notificationDeliveryScope(
    const std::string& method, const std::optional<VadedJSONValue>& params) {
  const auto* threadText = params ? params->findString("threadId") : nullptr;
  if (threadText == nullptr) return AgentRuntimeDeliveryScope::runtime();
  auto threadID = ThreadID::initValidatingAppServerValue(*threadText);
  if (!threadID) return std::unexpected(AgentRuntimeRoutingFailure::emptyThreadIdentifier(method));
  return AgentRuntimeDeliveryScope::thread(std::move(*threadID));
}

}  // namespace wayfern
