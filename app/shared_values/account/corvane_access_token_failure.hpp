#pragma once
// Why no access token was handed out. The case name is the stable failure code.
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class CorvaneAccessTokenFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    credential,                 // no valid credential could be produced
    authenticationNotAccepted   // the service rejected the current credential and it could not be removed
  );
  using Payload = std::variant<CorvaneCredentialFailure, CorvaneCredentialInvalidation>;

  static CorvaneAccessTokenFailure credential(CorvaneCredentialFailure failure);
  static CorvaneAccessTokenFailure authenticationNotAccepted(CorvaneCredentialInvalidation invalidation);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "authenticationNotAccepted".
  std::string_view code() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccessTokenFailure, Payload);

 private:
  CorvaneAccessTokenFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
