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
#include "platform/business_errors/corvane_known_business_error.hpp"
#include "app/shared_values/account/corvane_sign_out_failure.hpp"
#include "app/shared_values/account/corvane_account_operation.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class CorvaneAccountServiceFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    operationInProgress,
    accessToken,
    credential,
    client,
    authentication,
    signOut,
    accountInvalid,
    accountDetailsUnavailable
  );
  using Payload = std::variant<std::monostate, CorvaneAccountOperation, CorvaneAccessTokenFailure,
                               CorvaneCredentialFailure, CorvaneClientFailure, CorvaneAuthenticationFailure,
                               CorvaneSignOutFailure, CorvaneAccountValidationFailure>;

  // Another operation is already running; the payload names it.
  static CorvaneAccountServiceFailure operationInProgress(CorvaneAccountOperation running);
  static CorvaneAccountServiceFailure accessToken(CorvaneAccessTokenFailure failure);
  static CorvaneAccountServiceFailure credential(CorvaneCredentialFailure failure);
  static CorvaneAccountServiceFailure client(CorvaneClientFailure failure);
  static CorvaneAccountServiceFailure authentication(CorvaneAuthenticationFailure failure);
  static CorvaneAccountServiceFailure signOut(CorvaneSignOutFailure failure);
  static CorvaneAccountServiceFailure accountInvalid(CorvaneAccountValidationFailure failure);
  // Never produced by the service's own operations; the conversation page's account bridge uses it.
  static CorvaneAccountServiceFailure accountDetailsUnavailable();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "operationInProgress".
  std::string_view code() const;
  // The known business error behind a `client` failure, or an `authentication` failure that wraps
  // one; nothing for every other case. Credential and access-token failures are not searched for a
  // client failure they may carry.
  std::optional<CorvaneKnownBusinessError> businessRejection() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccountServiceFailure, Payload);

 private:
  CorvaneAccountServiceFailure(Case kind, Payload payload);
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
