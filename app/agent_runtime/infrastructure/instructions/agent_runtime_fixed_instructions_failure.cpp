#include "app/agent_runtime/infrastructure/instructions/agent_runtime_fixed_instructions_failure.hpp"

#include "foundation/text/failure_text.hpp"

namespace wayfern {

AgentRuntimeFixedInstructionsFailure AgentRuntimeFixedInstructionsFailure::resourceMissing(std::string path) {
  return {Case::resourceMissing, {}, std::move(path)};
}
AgentRuntimeFixedInstructionsFailure AgentRuntimeFixedInstructionsFailure::resourceUnreadable(std::string path) {
  return {Case::resourceUnreadable, {}, std::move(path)};
}
AgentRuntimeFixedInstructionsFailure AgentRuntimeFixedInstructionsFailure::identityMismatch(std::string expected,
                                                                                          std::string path) {
  return {Case::identityMismatch, std::move(expected), std::move(path)};
}

std::string AgentRuntimeFixedInstructionsFailure::plainText() const {
  foundation::FailureText text(kind_);
  if (kind_ == Case::identityMismatch) text.text("expected", expected_);
  return text.text("path", path_).plain();
}

std::string AgentRuntimeFixedInstructionsFailure::qualifiedText() const {
  return foundation::qualifiedText("AgentRuntimeFixedInstructionsFailure", plainText());
}

}  // namespace wayfern
