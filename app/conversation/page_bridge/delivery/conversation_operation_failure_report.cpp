#include "app/conversation/page_bridge/delivery/conversation_operation_failure_report.hpp"

#include "app/agent_tools/failure_reporting/operation_failure_reporting.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure_reporting.hpp"

namespace wayfern {

void reportConversationOperationFailure(const ConversationWebItemFailure& failure, std::string_view operation) {
  reportOperationFailure(failure, kConversationFeatureName, operation);
}

}  // namespace wayfern
