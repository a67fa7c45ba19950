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
#include "foundation/values/out_of_line_members.hpp"
#include "platform/keychain/keychain_obstacle.hpp"

namespace wayfern {

class CorvaneCredentialFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    invalid,
    keychainReadFailed,
    keychainWriteFailed,
    refreshFailed,
    unavailable,
    keychainValueInvalid,
    refreshRequiredButUnavailable,
    runtimeEpochExhausted
  );

  // The keychain's status of a failed read, update, add or delete, and what kept its store from being
  // used when the keychain could tell (for the person's text; the status stays the stable value).
  struct KeychainStatus {
    std::int32_t status = 0;
    std::optional<platform::KeychainObstacle> obstacle = std::nullopt;
    friend bool operator==(const KeychainStatus&, const KeychainStatus&) = default;
  };
  using Payload =
      std::variant<std::monostate, CorvaneCredentialValidationFailure, KeychainStatus, CorvaneClientFailure>;

  static CorvaneCredentialFailure invalid(CorvaneCredentialValidationFailure failure);
  static CorvaneCredentialFailure keychainReadFailed(std::int32_t status,
                                                     std::optional<platform::KeychainObstacle> obstacle = std::nullopt);
  static CorvaneCredentialFailure keychainWriteFailed(std::int32_t status,
                                                      std::optional<platform::KeychainObstacle> obstacle = std::nullopt);
  static CorvaneCredentialFailure refreshFailed(CorvaneClientFailure failure);
  static CorvaneCredentialFailure unavailable();
  static CorvaneCredentialFailure keychainValueInvalid();
  static CorvaneCredentialFailure refreshRequiredButUnavailable();
  static CorvaneCredentialFailure runtimeEpochExhausted();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "keychainWriteFailed".
  std::string_view code() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(CorvaneCredentialFailure, Payload);

 private:
  CorvaneCredentialFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
