#pragma once
// Whether an access-token failure means the credential is gone for good (the user is signed out), and
// with which reason: the service did not accept it, nothing is stored or nothing can be refreshed, or
// its refresh was rejected with a credential-invalid business code. Keychain trouble, an exhausted
// epoch or a refresh that failed in any other way leave the account signed in.
#include <optional>

#include "app/shared_values/account/corvane_access_token_failure.hpp"

namespace wayfern {

struct CorvaneCredentialEnding {
  std::optional<CorvaneCredentialInvalidationReason> reason;
};

std::optional<CorvaneCredentialEnding> credentialEnding(const CorvaneAccessTokenFailure& failure);

}  // namespace wayfern
