#pragma once
// Where the account credential is kept between runs. Each operation is one or two blocking keychain
// calls; the credential broker is its only caller.
#include <expected>

#include "app/account/account_client/corvane_credential.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"

namespace wayfern {

class CorvaneCredentialStoring {
 public:
  virtual ~CorvaneCredentialStoring() = default;

  // The stored credential, validated; `unavailable` when nothing is stored.
  virtual std::expected<CorvaneCredential, CorvaneCredentialFailure> loadCredential() = 0;
  // Validates first (nothing is written when it breaks the rules), then replaces any stored one.
  virtual std::expected<void, CorvaneCredentialFailure> saveCredential(const CorvaneCredential& credential) = 0;
  // Removing a credential that is not there succeeds.
  virtual std::expected<void, CorvaneCredentialFailure> deleteCredential() = 0;
};

}  // namespace wayfern
