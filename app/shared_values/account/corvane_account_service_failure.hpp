#pragma once
// Every failure an operation of the account service reports. The case name is the stable code.
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_access_token_failure.hpp"
#include "app/shared_values/account/corvane_account_validation_failure.hpp"
#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "foundation/values/failure_cases.hpp"
#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/shared_values/account/corvane_sign_out_failure.hpp"
#include "app/shared_values/account/corvane_account_operation.hpp"

namespace wayfern {

// The cases and what each carries. accountDetailsUnavailable is never produced by the service's own
// operations; the conversation page's account bridge uses it.
#define CORVANE_ACCOUNT_SERVICE_FAILURE_CASES                                               \
  /* another operation is already running; the payload names it */                          \
  ((operationInProgress, CorvaneAccountOperation))                                          \
  ((accessToken, CorvaneAccessTokenFailure))((credential, CorvaneCredentialFailure))        \
  ((client, CorvaneClientFailure))((authentication, CorvaneAuthenticationFailure))          \
  ((signOut, CorvaneSignOutFailure))((accountInvalid, CorvaneAccountValidationFailure))     \
  ((accountDetailsUnavailable))

class CorvaneAccountServiceFailure {
 public:
  using Payload = std::variant<std::monostate, CorvaneAccountOperation, CorvaneAccessTokenFailure,
                               CorvaneCredentialFailure, CorvaneClientFailure, CorvaneAuthenticationFailure,
                               CorvaneSignOutFailure, CorvaneAccountValidationFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneAccountServiceFailure, CORVANE_ACCOUNT_SERVICE_FAILURE_CASES);

  // The case name, e.g. "operationInProgress".
  std::string_view code() const;
  // The known business error behind a `client` failure, or an `authentication` failure that wraps
  // one; nothing for every other case. Credential and access-token failures are not searched for a
  // client failure they may carry.
  std::optional<CorvaneKnownBusinessError> businessRejection() const;
};

}  // namespace wayfern
