#pragma once
// The failures of the credential machinery: storage, refresh and the credential epoch. The case
// name is the stable failure code.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_credential_validation_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "foundation/values/out_of_line_members.hpp"
#include "platform/keychain/keychain_obstacle.hpp"

namespace wayfern {

// The cases and what each carries.
#define CORVANE_CREDENTIAL_FAILURE_CASES              \
  ((invalid, CorvaneCredentialValidationFailure))     \
  ((keychainReadFailed, KeychainStatus, ownFactory))  \
  ((keychainWriteFailed, KeychainStatus, ownFactory)) \
  ((refreshFailed, CorvaneClientFailure))             \
  ((unavailable))                                     \
  ((keychainValueInvalid))                            \
  ((refreshRequiredButUnavailable))                   \
  ((runtimeEpochExhausted))

class CorvaneCredentialFailure {
 public:
  // The keychain's status of a failed read, update, add or delete, and what kept its store from being
  // used when the keychain could tell (for the person's text; the status stays the stable value).
  struct KeychainStatus {
    std::int32_t status = 0;
    std::optional<platform::KeychainObstacle> obstacle = std::nullopt;
    friend bool operator==(const KeychainStatus&, const KeychainStatus&) = default;
  };
  using Payload =
      std::variant<std::monostate, CorvaneCredentialValidationFailure, KeychainStatus, CorvaneClientFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneCredentialFailure, CORVANE_CREDENTIAL_FAILURE_CASES);

  static CorvaneCredentialFailure keychainReadFailed(std::int32_t status,
                                                     std::optional<platform::KeychainObstacle> obstacle = std::nullopt);
  static CorvaneCredentialFailure keychainWriteFailed(std::int32_t status,
                                                      std::optional<platform::KeychainObstacle> obstacle = std::nullopt);

  // The case name, e.g. "keychainWriteFailed".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
