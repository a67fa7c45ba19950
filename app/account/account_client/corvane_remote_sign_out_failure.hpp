#pragma once
// Why the account service was not told about a sign-out that already removed the credential locally.
// The case name is the stable code.
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define CORVANE_REMOTE_SIGN_OUT_FAILURE_CASES                                    \
  /* reading the credential to sign out with failed; the service was not told */ \
  ((credentialResolution, CorvaneCredentialFailure))                             \
  /* the service's sign-out request failed */                                    \
  ((client, CorvaneClientFailure))

class CorvaneRemoteSignOutFailure {
 public:
  using Payload = std::variant<CorvaneCredentialFailure, CorvaneClientFailure>;
  FOUNDATION_FAILURE_CASES(CorvaneRemoteSignOutFailure, CORVANE_REMOTE_SIGN_OUT_FAILURE_CASES);

  // "credentialResolution" or "client".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
