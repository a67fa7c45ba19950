#include "app/agent_runtime/infrastructure/tool_calls/agent_runtime_dynamic_tool_call.hpp"

namespace wayfern {
namespace {

using ToolCallFailure = AgentRuntimeDynamicToolCallValidationFailure;

// A required string member: missing and non-string members fail with the member's name.
std::expected<std::string, ToolCallFailure> requiredString(const VadedJSONObject& params, const std::string& name) {
  const auto member = params.find(name);
  if (member == params.end()) return std::unexpected(ToolCallFailure::missingField(name));
  const auto* text = member->second.ifString();
  if (text == nullptr) return std::unexpected(ToolCallFailure::invalidFieldType(name));
  return *text;
}

}  // namespace

std::expected<AgentRuntimeDynamicToolCall, ToolCallFailure> AgentRuntimeDynamicToolCall::initFromParams(
    const VadedRequestID& requestID, const std::optional<VadedJSONValue>& params,
    const std::optional<AgentRuntimeGeneration>& runtimeGeneration,
    const AgentRuntimeDynamicToolCallRouteLookup& threadRoute) {
  const VadedJSONObject* object = params ? params->ifObject() : nullptr;
  if (object == nullptr) return std::unexpected(ToolCallFailure::expectedParamsObject());
  if (!runtimeGeneration) return std::unexpected(ToolCallFailure::runtimeGenerationUnavailable());

  auto threadText = requiredString(*object, "threadId");
  if (!threadText) return std::unexpected(std::move(threadText.error()));
  auto threadID = ThreadID::initValidatingAppServerValue(*threadText);
  if (!threadID) return std::unexpected(ToolCallFailure::invalidThreadIdentifier(threadID.error()));

  auto turnText = requiredString(*object, "turnId");
  if (!turnText) return std::unexpected(std::move(turnText.error()));
  auto turnID = AgentTurnID::initValidatingAppServerValue(*turnText);
  if (!turnID) return std::unexpected(ToolCallFailure::invalidTurnIdentifier(turnID.error()));

  const auto route = threadRoute(*threadID);
  const std::optional<AgentTurnID> activeTurnID = route ? route->activeTurnID : std::nullopt;
  if (activeTurnID != *turnID) return std::unexpected(ToolCallFailure::turnNotActive(activeTurnID, *turnID));

  const auto arguments = object->find("arguments");
  if (arguments == object->end()) return std::unexpected(ToolCallFailure::missingField("arguments"));

  auto callID = requiredString(*object, "callId");
  if (!callID) return std::unexpected(std::move(callID.error()));

  std::optional<std::string> toolNamespace;
  if (const auto member = object->find("namespace"); member != object->end() && !member->second.isNull()) {
    const auto* text = member->second.ifString();
    if (text == nullptr) return std::unexpected(ToolCallFailure::invalidFieldType("namespace"));
    toolNamespace = *text;
  }

  auto tool = requiredString(*object, "tool");
  if (!tool) return std::unexpected(std::move(tool.error()));

  return AgentRuntimeDynamicToolCall{
      .identity = {requestID, *runtimeGeneration, std::move(*threadID), std::move(*turnID), std::move(*callID)},
      .toolNamespace = std::move(toolNamespace),
      .tool = std::move(*tool),
      .arguments = arguments->second,
      .visionServiceSelection = route ? route->activeVisionServiceSelection : std::nullopt,
  };
}

}  // namespace wayfern
