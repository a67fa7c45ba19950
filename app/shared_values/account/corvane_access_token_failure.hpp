#pragma once
// Why no access token was handed out. The case name is the stable failure code.
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define CORVANE_ACCESS_TOKEN_FAILURE_CASES                                      \
  /* no valid credential could be produced */                                   \
  ((credential, CorvaneCredentialFailure))                                      \
  /* the service rejected the current credential and it could not be removed */ \
  ((authenticationNotAccepted, CorvaneCredentialInvalidation))

class CorvaneAccessTokenFailure {
 public:
  using Payload = std::variant<CorvaneCredentialFailure, CorvaneCredentialInvalidation>;
  FOUNDATION_FAILURE_CASES(CorvaneAccessTokenFailure, CORVANE_ACCESS_TOKEN_FAILURE_CASES);

  // The case name, e.g. "authenticationNotAccepted".
  std::string_view code() const;
};

}  // namespace wayfern
