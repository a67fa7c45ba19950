#pragma once
// A change of the current credential as the access-token observers receive it.
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/shared_values/account/corvane_access_token.hpp"
#include "app/shared_values/corvane_credential_epoch.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class CorvaneAccessTokenUpdate {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    established,  // a credential is current: its token and epoch
    cleared       // from this epoch on there is no credential
  );

  // The reason is present when the service invalidated the credential, absent after a sign-out or
  // when the sign-in flow cleared it.
  struct Cleared {
    CorvaneCredentialEpoch epoch;
    std::optional<CorvaneCredentialInvalidationReason> reason;
    friend bool operator==(const Cleared&, const Cleared&) = default;
  };
  using Payload = std::variant<CorvaneAccessToken, Cleared>;

  static CorvaneAccessTokenUpdate established(CorvaneAccessToken token);
  static CorvaneAccessTokenUpdate cleared(CorvaneCredentialEpoch epoch,
                                          std::optional<CorvaneCredentialInvalidationReason> reason);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  // The epoch the update belongs to, for either case.
  CorvaneCredentialEpoch epoch() const;

  // The case name, "established" or "cleared".
  std::string_view code() const;

  friend bool operator==(const CorvaneAccessTokenUpdate&, const CorvaneAccessTokenUpdate&) = default;

 private:
  CorvaneAccessTokenUpdate(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
