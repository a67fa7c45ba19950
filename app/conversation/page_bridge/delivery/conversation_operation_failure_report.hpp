#pragma once
// Error telemetry of the bridge's operation failures: one non-fatal report of the feature
// "conversation_feature" with the attribute "operation", under the rules every user-facing operation
// follows (operation_failure_reporting.hpp): outcomes the user caused or that are expected (a stale
// document, a cancelled picker or browser setup, unavailable account services, a full command queue, a
// deadline) are not reported; a bus failure carried by a failure, also inside a first-message failure,
// is reported as itself.
#include <string_view>

#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

inline constexpr std::string_view kConversationFeatureName = "conversation_feature";

void reportConversationOperationFailure(const ConversationWebItemFailure& failure, std::string_view operation);

}  // namespace wayfern
