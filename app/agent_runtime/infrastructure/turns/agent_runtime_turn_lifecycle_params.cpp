#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_params.hpp"

namespace wayfern {

std::expected<AgentRuntimeTurnLifecycleParams, AgentRuntimeTurnLifecycleFailure> turnLifecycleParams(
    const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& scopeThread,
    const std::optional<AgentRuntimeGeneration>& runtimeGeneration) {
  using Failure = AgentRuntimeTurnLifecycleFailure;
  if (!scopeThread) return std::unexpected(Failure::expectedParamsObject());
  if (!runtimeGeneration) return std::unexpected(Failure::runtimeGenerationUnavailable());

  const std::string* threadText = params ? params->findString("threadId") : nullptr;
  const VadedJSONValue* turnMember = params ? params->find("turn") : nullptr;
  const std::string* idText = turnMember ? turnMember->findString("id") : nullptr;
  const std::string* statusText = turnMember ? turnMember->findString("status") : nullptr;
  if (threadText == nullptr || idText == nullptr || statusText == nullptr) {
    return std::unexpected(Failure::expectedParamsObject());
  }

  auto threadID = ThreadID::initValidatingAppServerValue(*threadText);
  if (!threadID) return std::unexpected(Failure::expectedParamsObject());
  if (*threadID != *scopeThread) return std::unexpected(Failure::threadMismatch(*scopeThread, std::move(*threadID)));

  auto turnID = AgentTurnID::initValidatingAppServerValue(*idText);
  if (!turnID) return std::unexpected(Failure::invalidTurnID(turnID.error()));
  return AgentRuntimeTurnLifecycleParams{std::move(*turnID), *statusText};
}

}  // namespace wayfern
