#pragma once
// Error telemetry of the bridge's operation failures: one non-fatal report of the feature
// "conversation_feature" with the attribute "operation". Outcomes the user caused or that are
// expected (a stale document, a cancelled picker, unavailable account services, a full command
// queue, a deadline) are not reported; a bus failure carried by a failure is reported as itself.
#include <string_view>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

inline constexpr std::string_view kConversationFeatureName = "conversation_feature";

void reportConversationOperationFailure(const ConversationWebItemFailure& failure, std::string_view operation);

}  // namespace wayfern
