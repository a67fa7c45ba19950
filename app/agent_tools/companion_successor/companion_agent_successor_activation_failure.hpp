#pragma once
// Why the companion runtime could not move a thread's companion to the successor window, and the
// object the agent reads for it. The payloads that the model never sees (registry, binding store,
// recovery descriptor, request factory and activation failures) arrive with the activation itself.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/computer_use/request_model/computer_target_window_liveness_failure.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct CompanionAgentSuccessorActivationFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, successorWindowQueryFailed, successorWindowUnavailable, registry,
                               existingActivationNotActive, destinationBoundToOtherThread, recoveryDescriptor,
                               bindingStore, predecessorBindingMissing, predecessorLiveness,
                               predecessorWindowStillExists, requestFactory, activation, successorBindingRollback);
  Case kind = Case::successorWindowQueryFailed;
  std::uint32_t windowID = 0;  // successorWindowUnavailable: the window number the agent named
  std::optional<ComputerTargetWindowLivenessFailure> liveness;  // predecessorLiveness

  static CompanionAgentSuccessorActivationFailure successorWindowUnavailable(std::uint32_t windowID);
  static CompanionAgentSuccessorActivationFailure predecessorLiveness(ComputerTargetWindowLivenessFailure failure);
  // Any case without a payload the model reads.
  static CompanionAgentSuccessorActivationFailure of(Case kind);

  // The stable code of a case whose object is {"error": code}; predecessorLiveness has none of its own.
  std::string_view errorCode() const;
  // The object the agent reads: {"error": code}, with "windowId" for an unavailable successor window;
  // a failed liveness check is the liveness failure's own object.
  foundation::Json code() const;

  friend bool operator==(const CompanionAgentSuccessorActivationFailure&,
                         const CompanionAgentSuccessorActivationFailure&) = default;
};

}  // namespace wayfern
