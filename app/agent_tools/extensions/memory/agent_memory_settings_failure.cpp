#include "app/agent_tools/extensions/memory/agent_memory_settings_failure.hpp"

#include <utility>

namespace wayfern {

AgentMemorySettingsFailure::AgentMemorySettingsFailure(Case kind, Payload payload)
    : kind_(kind), payload_(std::move(payload)) {}

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(AgentMemorySettingsFailure, Payload);

AgentMemorySettingsFailure AgentMemorySettingsFailure::runtimeUnavailable(AgentRuntimeCompositionFailure failure) {
  return {Case::runtimeUnavailable, std::move(failure)};
}
AgentMemorySettingsFailure AgentMemorySettingsFailure::runtime(AgentRuntimeBusFailure failure) {
  return {Case::runtime, std::move(failure)};
}
AgentMemorySettingsFailure AgentMemorySettingsFailure::delivery(AgentRuntimeDeliveryChannelFailure failure) {
  return {Case::delivery, std::move(failure)};
}
AgentMemorySettingsFailure AgentMemorySettingsFailure::responseInvalid(std::string operation) {
  return {Case::responseInvalid, std::move(operation)};
}
AgentMemorySettingsFailure AgentMemorySettingsFailure::vadedHomeUnavailable() { return {Case::vadedHomeUnavailable}; }
AgentMemorySettingsFailure AgentMemorySettingsFailure::userLayerUnavailable() { return {Case::userLayerUnavailable}; }
AgentMemorySettingsFailure AgentMemorySettingsFailure::unexpectedConfigFile() { return {Case::unexpectedConfigFile}; }
AgentMemorySettingsFailure AgentMemorySettingsFailure::mutationUnavailable() { return {Case::mutationUnavailable}; }
AgentMemorySettingsFailure AgentMemorySettingsFailure::writeOverridden() { return {Case::writeOverridden}; }
AgentMemorySettingsFailure AgentMemorySettingsFailure::effectiveValueMismatch() { return {Case::effectiveValueMismatch}; }

const std::string& AgentMemorySettingsFailure::operation() const {
  static const std::string none;
  return kind_ == Case::responseInvalid ? std::get<std::string>(payload_) : none;
}

bool AgentMemorySettingsFailure::isResetFailure() const {
  if (kind_ == Case::responseInvalid) return operation() == kReset;
  return kind_ == Case::runtime && std::get<AgentRuntimeBusFailure>(payload_).requestMayHaveExecuted();
}

std::string AgentMemorySettingsFailure::diagnosticCode() const {
  if (kind_ == Case::runtime) return std::get<AgentRuntimeBusFailure>(payload_).diagnosticCode();
  if (kind_ == Case::responseInvalid) return operation() + "ResponseInvalid";
  return std::string(foundation::caseName(kind_));
}

}  // namespace wayfern
