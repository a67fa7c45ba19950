#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using enum AgentRuntimeServerRequestMethod;

constexpr foundation::StringEnumTable<AgentRuntimeServerRequestMethod, kAgentRuntimeServerRequestMethodCount>
    kServerRequestWireNames{{
        {commandExecutionApproval, "item/commandExecution/requestApproval"},
        {fileChangeApproval, "item/fileChange/requestApproval"},
        {toolUserInput, "item/tool/requestUserInput"},
        {mcpElicitation, "mcpServer/elicitation/request"},
        {permissionsApproval, "item/permissions/requestApproval"},
    }};

constexpr std::array<AgentRuntimeServerRequestMethod, kAgentRuntimeServerRequestMethodCount> kAllServerRequestMethods{
    commandExecutionApproval, fileChangeApproval, toolUserInput, mcpElicitation, permissionsApproval};

}  // namespace

const std::array<AgentRuntimeServerRequestMethod, kAgentRuntimeServerRequestMethodCount>&
allAgentRuntimeServerRequestMethods() {
  return kAllServerRequestMethods;
}

std::string_view wireName(AgentRuntimeServerRequestMethod method) {
  return foundation::enumToString(kServerRequestWireNames, method);
}

std::optional<AgentRuntimeServerRequestMethod> agentRuntimeServerRequestMethodFromWireName(std::string_view text) {
  return foundation::enumFromString(kServerRequestWireNames, text);
}

}  // namespace wayfern
