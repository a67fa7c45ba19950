#pragma once
// What a page's answer to a server request decided, as the other views of the thread are told it: an
// approval's "decision", an elicitation's "action". User input and answers of any other shape decide
// nothing a view names.
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

// "accept", "acceptForSession" (approvals only), "decline" or "cancel"; nothing for any other answer.
std::optional<std::string> pageAnswerDecision(AgentRuntimeServerRequestMethod method, const VadedJSONValue& result);

}  // namespace wayfern
