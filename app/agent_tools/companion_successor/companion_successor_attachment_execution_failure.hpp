#pragma once
// Why a successor attachment did not happen: the companion runtime's own failure, or no companion
// runtime to ask.
#include <variant>

#include "app/agent_tools/companion_successor/companion_agent_successor_activation_failure.hpp"

namespace wayfern {

struct CompanionSuccessorAttachmentExecutionFailure {
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  std::variant<CompanionAgentSuccessorActivationFailure, Unavailable> value;

  static CompanionSuccessorAttachmentExecutionFailure application(CompanionAgentSuccessorActivationFailure failure) {
    return {std::move(failure)};
  }
  static CompanionSuccessorAttachmentExecutionFailure unavailable() { return {Unavailable{}}; }

  friend bool operator==(const CompanionSuccessorAttachmentExecutionFailure&,
                         const CompanionSuccessorAttachmentExecutionFailure&) = default;
};

}  // namespace wayfern
