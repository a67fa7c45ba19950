#pragma once
// The account credential as the account service issues it, with the rules it must satisfy and its
// stored JSON form (the keychain value).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/shared_values/account/corvane_credential_validation_failure.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct CorvaneCredential {
  std::string accessToken;                                   // the bearer token, without "Bearer "
  std::optional<std::int64_t> expiresAtUnixSeconds;          // absent: the token is never refreshed
  std::optional<std::string> refreshToken;
  std::optional<std::int64_t> refreshExpiresAtUnixSeconds;

  // Checks the tokens (their length, then the rest of isAcceptableCallbackToken's rule), then the
  // expiries, then that refresh token and refresh expiry come together; the first failing rule
  // decides. Expiries are not compared with the current time.
  std::expected<void, CorvaneCredentialValidationFailure> validate() const;

  friend bool operator==(const CorvaneCredential&, const CorvaneCredential&) = default;
};

// {"accessToken": ..., "expiresAtUnixSeconds": ..., "refreshToken": ..., "refreshExpiresAtUnixSeconds": ...};
// absent fields are omitted, never null.
foundation::Json toJSON(const CorvaneCredential& credential);
// Requires "accessToken" as a string; the other keys may be missing or null, unknown keys are
// ignored. Does not validate: whoever reads a credential validates it.
foundation::Decoded<CorvaneCredential> fromJSON(const foundation::Json& json, foundation::JsonTag<CorvaneCredential>);

}  // namespace wayfern
