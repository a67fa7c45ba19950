#include "app/agent_runtime/history_projection/conversation_history_workspace_resolution_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(ConversationHistoryWorkspaceResolutionFailure,
                                CONVERSATION_HISTORY_WORKSPACE_RESOLUTION_FAILURE_CASES);

}  // namespace wayfern
