#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeFixedInstructionsFailure, AGENT_RUNTIME_FIXED_INSTRUCTIONS_FAILURE_CASES);

const std::string& AgentRuntimeFixedInstructionsFailure::path() const {
  return std::visit([](const auto& payload) -> const std::string& { return payload.path; }, payload_);
}

const std::string& AgentRuntimeFixedInstructionsFailure::expected() const {
  static const std::string none;
  const auto* mismatch = std::get_if<IdentityMismatch>(&payload_);
  return mismatch ? mismatch->expected : none;
}

std::string AgentRuntimeFixedInstructionsFailure::plainText() const {
  foundation::FailureText text(kind_);
  if (kind_ == Case::identityMismatch) text.text("expected", expected());
  return text.text("path", path()).plain();
}

std::string AgentRuntimeFixedInstructionsFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeFixedInstructionsFailure", plainText());
}

}  // namespace wayfern
