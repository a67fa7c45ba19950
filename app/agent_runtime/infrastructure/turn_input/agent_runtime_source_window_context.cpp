#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_context.hpp"

#include "app/agent_runtime/infrastructure/turn_input/agent_runtime_source_window_description.hpp"

namespace wayfern {

namespace {

std::unexpected<AgentRuntimeBusFailure> refused(AgentRuntimePayloadFailure failure) {
  return std::unexpected(AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnStart, std::move(failure)));
}

}  // namespace

std::expected<VadedJSONValue, AgentRuntimeBusFailure> appendSourceWindowContext(
    VadedJSONValue params, const AgentRuntimeSourceWindowArgument& sourceWindow,
    const std::optional<AgentApplicationDescriptionCatalog>& applicationDescriptions) {
  foundation::JsonObject* members = params.ifObject();
  if (members == nullptr) return refused(AgentRuntimePayloadFailure::expectedObject());
  if (members->contains("additionalContext")) {
    return refused(AgentRuntimePayloadFailure::additionalContextMustBeHostOwned());
  }
  if (!sourceWindow.isGiven()) return params;
  auto text = sourceWindowDescriptionText(sourceWindow.sourceWindow(), applicationDescriptions);
  if (!text) return refused(AgentRuntimePayloadFailure::encodingFailed());
  foundation::JsonObject sourceWindowContext{{"kind", "application"}, {"value", std::move(*text)}};
  foundation::JsonObject context{{"corvane_talvo_source_window", std::move(sourceWindowContext)}};
  members->emplace("additionalContext", std::move(context));
  return params;
}

}  // namespace wayfern
