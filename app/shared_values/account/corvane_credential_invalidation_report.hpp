#pragma once
// The answer to a request to invalidate the credential of an epoch after the service rejected it.
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/corvane_credential_epoch.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class CorvaneCredentialInvalidationReport {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    credentialInvalidated,         // deleted from the keychain; the epoch advanced to the new one
    invalidationFailed,            // the rejection is recorded, but deleting or advancing failed
    ignoredStaleEpoch,             // the epoch given is not the current one
    ignoredAlreadyRejected,        // this epoch's credential is already on record as rejected
    ignoredIndependentCredential   // the rejected credential was not the account's
  );
  using Payload = std::variant<std::monostate, CorvaneCredentialEpoch, CorvaneCredentialFailure>;

  static CorvaneCredentialInvalidationReport credentialInvalidated(CorvaneCredentialEpoch newEpoch);
  static CorvaneCredentialInvalidationReport invalidationFailed(CorvaneCredentialFailure failure);
  static CorvaneCredentialInvalidationReport ignoredStaleEpoch();
  static CorvaneCredentialInvalidationReport ignoredAlreadyRejected();
  static CorvaneCredentialInvalidationReport ignoredIndependentCredential();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "ignoredStaleEpoch".
  std::string_view code() const;

  friend bool operator==(const CorvaneCredentialInvalidationReport&,
                         const CorvaneCredentialInvalidationReport&) = default;

 private:
  CorvaneCredentialInvalidationReport(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
