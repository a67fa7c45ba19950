#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"

namespace wayfern {
FOUNDATION_DEFINE_FAILURE_CASES(ConversationHistoryProjectionFailure, CONVERSATION_HISTORY_PROJECTION_FAILURE_CASES);

namespace {
using Failure = ConversationHistoryProjectionFailure;
}  // namespace

}  // namespace wayfern
