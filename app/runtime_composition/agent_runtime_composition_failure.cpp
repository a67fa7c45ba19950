#include "app/runtime_composition/agent_runtime_composition_failure.hpp"

#include <utility>

namespace wayfern {

AgentRuntimeCompositionFailure::AgentRuntimeCompositionFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentRuntimeCompositionFailure, Payload);

AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::vadedHomeLocation(
    MacOSVadedHomeLocationFailure failure) {
  return {Case::vadedHomeLocation, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::fixedInstructions(
    AgentRuntimeFixedInstructionsFailure failure) {
  return {Case::fixedInstructions, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::applicationDescriptions(
    AgentApplicationDescriptionCatalogFailure failure) {
  return {Case::applicationDescriptions, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::corvaneAccount(
    CorvaneAccountCompositionFailure failure) {
  return {Case::corvaneAccount, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::corvane(MacOSVadedCorvaneConfigurationFailure failure) {
  return {Case::corvane, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::sidecar(VadedAppServerFailure failure) {
  return {Case::sidecar, std::move(failure)};
}
AgentRuntimeCompositionFailure AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable() {
  return {Case::corvaneAccountDependenciesUnavailable, std::monostate{}};
}

std::string AgentRuntimeCompositionFailure::plainText() const {
  std::string text(foundation::caseName(kind_));
  std::visit(
      [&](const auto& failure) {
        using Failure = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<Failure, CorvaneAccountCompositionFailure>) {
          text += "(failure: " + std::string(failure.code()) + ")";
        } else if constexpr (!std::is_same_v<Failure, std::monostate>) {
          text += "(failure: " + failure.plainText() + ")";
        }
      },
      payload_);
  return text;
}

}  // namespace wayfern
