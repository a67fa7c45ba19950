#include "app/agent_tools/extensions/runtime_requests/agent_extension_runtime_request.hpp"

#include <string_view>
#include <vector>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"

namespace wayfern {
namespace {

AgentRuntimeCommandResult refused(AgentRuntimeMethod method, AgentRuntimePayloadFailure failure) {
  return std::unexpected(AgentRuntimeBusFailure::invalidPayload(method, std::move(failure)));
}

bool nonEmptyText(const VadedJSONValue& params, std::string_view key) {
  const auto* text = params.findString(key);
  return text && !text->empty();
}

// An MCP server name as the configuration keeps it: 1 to 64 ASCII letters, digits, "_" or "-".
bool isMcpServerKey(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-';
    if (!allowed) return false;
  }
  return true;
}

constexpr std::string_view kMcpServersKeyPrefix = "mcp_servers.";

// "config/batchWrite" carries MCP edits (keys "mcp_servers.<name>") or settings edits (the memory
// settings). A batch with an MCP edit is refused with invalidResourceName, any other with
// invalidAbsolutePath, when its file path is not absolute or its expected version empty.
AgentRuntimeCommandResult checkBatchWrite(VadedJSONValue params) {
  bool mcpBatch = false;
  if (const auto* edits = params.find("edits"); edits && edits->ifArray()) {
    for (const auto& edit : *edits->ifArray()) {
      const auto* keyPath = edit.findString("keyPath");
      if (!keyPath || !keyPath->starts_with(kMcpServersKeyPrefix)) continue;
      mcpBatch = true;
      if (!isMcpServerKey(std::string_view(*keyPath).substr(kMcpServersKeyPrefix.size()))) {
        return refused(AgentRuntimeMethod::configBatchWrite, AgentRuntimePayloadFailure::invalidResourceName());
      }
    }
  }
  const auto* filePath = params.findString("filePath");
  if (!filePath || !filePath->starts_with('/') || !nonEmptyText(params, "expectedVersion")) {
    return refused(AgentRuntimeMethod::configBatchWrite, mcpBatch ? AgentRuntimePayloadFailure::invalidResourceName()
                                                                  : AgentRuntimePayloadFailure::invalidAbsolutePath());
  }
  return params;
}

}  // namespace

bool isStandardizedAbsoluteFilePath(const std::string& path) {
  return path.starts_with('/') && standardizedFilePath(path) == path;
}

AgentRuntimeCommandResult checkHostOwnedParams(AgentRuntimeMethod method, VadedJSONValue params,
                                               const std::optional<std::string>& workspacePath) {
  if (!params.ifObject()) return refused(method, AgentRuntimePayloadFailure::expectedObject());
  switch (method) {
    case AgentRuntimeMethod::skillsList: {
      if (params.find("cwds") || !workspacePath) {
        return refused(method, AgentRuntimePayloadFailure::workspaceDirectoriesMustBeHostOwned());
      }
      params.ifObject()->insert_or_assign("cwds", VadedJSONArray{VadedJSONValue(*workspacePath)});
      return params;
    }
    case AgentRuntimeMethod::skillsConfigWrite: {
      const auto* path = params.findString("path");
      if (!path || !isStandardizedAbsoluteFilePath(*path)) {
        return refused(method, AgentRuntimePayloadFailure::invalidAbsolutePath());
      }
      return params;
    }
    case AgentRuntimeMethod::mcpServerOAuthLogin:
      if (!nonEmptyText(params, "name")) return refused(method, AgentRuntimePayloadFailure::invalidResourceName());
      return params;
    case AgentRuntimeMethod::mcpServerResourceRead:
      if (!nonEmptyText(params, "server") || !nonEmptyText(params, "uri")) {
        return refused(method, AgentRuntimePayloadFailure::invalidResourceName());
      }
      return params;
    case AgentRuntimeMethod::configBatchWrite:
      return checkBatchWrite(std::move(params));
    default:
      return params;
  }
}

boost::asio::awaitable<AgentRuntimeCommandResult> sendRuntimeRequest(AgentExtensionRequestTarget target,
                                                                     AgentRuntimeMethod method, VadedJSONValue params,
                                                                     AgentRuntimeBusDeadline deadline) {
  auto checked = checkHostOwnedParams(method, std::move(params), target.workspacePath);
  if (!checked) co_return checked;
  co_return co_await target.bus->sendCommand(method, std::move(*checked), target.channelID, std::nullopt, deadline,
                                             std::nullopt);
}

}  // namespace wayfern
