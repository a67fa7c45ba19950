#pragma once
// What the activation controller's teardown uses of the host collection: taking out the host of an
// activation whose companion has stopped.
#include <expected>
#include <variant>

#include "app/companion/binding_model/companion_activation_id.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// Why a host could not be taken out of the collection.
#define COMPANION_HOST_REMOVAL_ERROR_CASES      \
  ((hostMissing, CompanionActivationID))        \
  ((removalBeforeTerminal, CompanionActivationID)) \
  ((conversationHostIndexCorrupted, CompanionActivationID))

class CompanionHostRemovalError {
 public:
  // Every case names the activation whose host was asked for: none is installed; its host has neither
  // stopped nor failed yet; the conversation index names another activation for its host.
  using Payload = std::variant<CompanionActivationID>;
  FOUNDATION_FAILURE_CASES(CompanionHostRemovalError, COMPANION_HOST_REMOVAL_ERROR_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

class CompanionActivationHosts {
 public:
  virtual ~CompanionActivationHosts() = default;

  // Removes the activation's host, which must have stopped or failed.
  virtual std::expected<void, CompanionHostRemovalError> removeHost(CompanionActivationID activationID) = 0;
};

}  // namespace wayfern
