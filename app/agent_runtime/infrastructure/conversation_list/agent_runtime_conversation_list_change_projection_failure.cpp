#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_projection_failure.hpp"

namespace wayfern {

using ListChangeFailure = AgentRuntimeConversationListChangeProjectionFailure;

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeConversationListChangeProjectionFailure,
                                AGENT_RUNTIME_CONVERSATION_LIST_CHANGE_PROJECTION_FAILURE_CASES);

}  // namespace wayfern
