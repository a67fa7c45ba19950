#pragma once
// The server requests by which the agent runtime asks the application for a decision. Dynamic tool
// calls ("item/tool/call") are routed on their own and are not among them.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wayfern {

enum class AgentRuntimeServerRequestMethod {
  commandExecutionApproval,
  fileChangeApproval,
  toolUserInput,
  mcpElicitation,
  permissionsApproval,
};

inline constexpr std::size_t kAgentRuntimeServerRequestMethodCount = 5;

// Every case, in declaration order.
const std::array<AgentRuntimeServerRequestMethod, kAgentRuntimeServerRequestMethodCount>&
allAgentRuntimeServerRequestMethods();

// The method as the runtime sends it, e.g. "item/fileChange/requestApproval".
std::string_view wireName(AgentRuntimeServerRequestMethod method);

// The case whose wire name equals `text` exactly (case-sensitive); nothing for any other text.
std::optional<AgentRuntimeServerRequestMethod> agentRuntimeServerRequestMethodFromWireName(std::string_view text);

}  // namespace wayfern
