#pragma once
// Why the account service invalidated a credential, and the invalidation a rejection implies. Only
// the seven credential-invalid business codes invalidate, and only the rejection's evidence counts,
// never an HTTP status alone.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/shared_values/account/corvane_api_error_evidence.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CorvaneCredentialInvalidationReason,
  authenticationRequired,  // never derived from a business code
  invalidToken,
  tokenExpired,
  signInRequired,
  loginExpired,
  kickedOut,
  deviceLimitReached,
  loggedOut
);

// The case name ("kickedOut").
std::string_view rawValue(CorvaneCredentialInvalidationReason reason);
// Exact, case-sensitive match of a case name; any other text gives nothing.
std::optional<CorvaneCredentialInvalidationReason> corvaneCredentialInvalidationReasonFromRawValue(
    std::string_view text);
// The reason a business code states: only a known credential-invalid code (1001, 1002, 1003, 1011,
// 1012, 1013, 1018) gives one.
std::optional<CorvaneCredentialInvalidationReason> corvaneCredentialInvalidationReasonFromBusinessCode(
    std::int64_t businessCode);

struct CorvaneCredentialInvalidation {
  CorvaneCredentialInvalidationReason reason = CorvaneCredentialInvalidationReason::authenticationRequired;
  CorvaneAPIErrorEvidence evidence;  // the rejection the invalidation was derived from

  // The invalidation the evidence implies, carrying the evidence unchanged; nothing when its code
  // states no reason.
  static std::optional<CorvaneCredentialInvalidation> fromEvidence(const CorvaneAPIErrorEvidence& evidence);

  friend bool operator==(const CorvaneCredentialInvalidation&, const CorvaneCredentialInvalidation&) = default;
};

}  // namespace wayfern
