#pragma once
// Why the host collection refused an installation, a lookup or a removal; a refusal changes nothing.
// Callers wrap it in their own failures: it has no text for the user.
#include <optional>
#include <string>
#include <variant>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/host/companion_host_configuration_failure.hpp"
#include "app/companion/host/companion_host_lifecycle.hpp"
#include "app/companion/hosts/companion_conversation_host_id.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

class CompanionHostCollectionError {
 public:
  struct HostInLifecycle {
    CompanionActivationID activationID;
    CompanionHostLifecycle lifecycle;
    friend bool operator==(const HostInLifecycle&, const HostInLifecycle&) = default;
  };
  struct ConversationHostOccupied {
    CompanionConversationHostID hostID;
    CompanionActivationID incumbentActivationID;
    friend bool operator==(const ConversationHostOccupied&, const ConversationHostOccupied&) = default;
  };
  struct ConversationHostIndexCorrupted {
    CompanionConversationHostID hostID;
    CompanionActivationID expected;
    std::optional<CompanionActivationID> actual;  // none when the index has no entry for the host
    friend bool operator==(const ConversationHostIndexCorrupted&, const ConversationHostIndexCorrupted&) = default;
  };

#define COMPANION_HOST_COLLECTION_ERROR_CASES                                                           \
  ((hostAlreadyInstalled, HostInLifecycle,                                                              \
    ((CompanionActivationID, activationID))((CompanionHostLifecycle, lifecycle))))                      \
  ((hostMissing, CompanionActivationID))                                                                \
  ((conversationHostOccupied, ConversationHostOccupied,                                                 \
    ((CompanionConversationHostID, hostID))((CompanionActivationID, incumbentActivationID))))           \
  ((conversationHostIndexCorrupted, ConversationHostIndexCorrupted,                                     \
    ((CompanionConversationHostID, hostID))((CompanionActivationID, expected))                          \
    ((std::optional<CompanionActivationID>, actual))))                                                  \
  ((claimMismatch, CompanionHostExpectation<CompanionActivationID>,                                     \
    ((CompanionActivationID, expected))((CompanionActivationID, actual))))                              \
  ((removalBeforeTerminal, HostInLifecycle,                                                             \
    ((CompanionActivationID, activationID))((CompanionHostLifecycle, lifecycle))))

  using Payload = std::variant<HostInLifecycle, CompanionActivationID, ConversationHostOccupied,
                               ConversationHostIndexCorrupted, CompanionHostExpectation<CompanionActivationID>>;
  FOUNDATION_FAILURE_CASES(CompanionHostCollectionError, COMPANION_HOST_COLLECTION_ERROR_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "caseName(...)", for diagnostics.
  std::string text() const;
};

}  // namespace wayfern
