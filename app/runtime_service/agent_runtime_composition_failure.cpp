#include "app/runtime_service/agent_runtime_composition_failure.hpp"

#include <utility>

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(AgentRuntimeCompositionFailure, AGENT_RUNTIME_COMPOSITION_FAILURE_CASES);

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
