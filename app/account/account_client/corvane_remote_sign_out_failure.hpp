#pragma once
// Why the account service was not told about a sign-out that already removed the credential locally.
// The case name is the stable code.
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_client_failure.hpp"
#include "app/shared_values/account/corvane_credential_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class CorvaneRemoteSignOutFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    credentialResolution,  // reading the credential to sign out with failed; the service was not told
    client                 // the service's sign-out request failed
  );
  using Payload = std::variant<CorvaneCredentialFailure, CorvaneClientFailure>;

  static CorvaneRemoteSignOutFailure credentialResolution(CorvaneCredentialFailure failure) {
    return {Case::credentialResolution, std::move(failure)};
  }
  static CorvaneRemoteSignOutFailure client(CorvaneClientFailure failure) { return {Case::client, std::move(failure)}; }

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // "credentialResolution" or "client".
  std::string_view code() const;

  friend bool operator==(const CorvaneRemoteSignOutFailure&, const CorvaneRemoteSignOutFailure&) = default;

 private:
  CorvaneRemoteSignOutFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
