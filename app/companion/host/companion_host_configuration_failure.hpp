#pragma once
// Why a host refuses the parts it is composed from: the coordinator, the conversation host or the
// coordinator's gate do not serve the claim. Every case carries the claim's value first, then the one found.
#include <optional>
#include <string>
#include <variant>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The value the claim requires and the one a part holds.
template <class T>
struct CompanionHostExpectation {
  T expected;
  T actual;
  friend bool operator==(const CompanionHostExpectation&, const CompanionHostExpectation&) = default;
};

#define COMPANION_HOST_CONFIGURATION_FAILURE_CASES                                                  \
  ((activationMismatch, CompanionHostExpectation<CompanionActivationID>,                            \
    ((CompanionActivationID, expected))((CompanionActivationID, actual))))                          \
  ((conversationThreadMismatch, CompanionHostExpectation<std::optional<ThreadID>>,                  \
    ((std::optional<ThreadID>, expected))((std::optional<ThreadID>, actual))))                      \
  ((conversationActivationMismatch, CompanionHostExpectation<CompanionActivationID>,                \
    ((CompanionActivationID, expected))((CompanionActivationID, actual))))                          \
  ((surfaceMismatch, CompanionHostExpectation<SurfaceID>, ((SurfaceID, expected))((SurfaceID, actual)))) \
  ((windowMismatch, CompanionHostExpectation<WindowIdentity>,                                       \
    ((WindowIdentity, expected))((WindowIdentity, actual))))

class CompanionHostConfigurationFailure {
 public:
  using Payload = std::variant<CompanionHostExpectation<CompanionActivationID>,
                               CompanionHostExpectation<std::optional<ThreadID>>,
                               CompanionHostExpectation<SurfaceID>, CompanionHostExpectation<WindowIdentity>>;
  FOUNDATION_FAILURE_CASES(CompanionHostConfigurationFailure, COMPANION_HOST_CONFIGURATION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "caseName(expected: ..., actual: ...)", for diagnostics.
  std::string text() const;
};

}  // namespace wayfern
