#pragma once
// What cancelling a sign-in attempt by its identifier came to.
#include <optional>
#include <variant>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/account/account_client/corvane_sign_in_attempt_id.hpp"

namespace wayfern {

struct CorvaneSignInCancellationResult {
  // The attempt was cancelled.
  struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
  };
  // Cancelled, but undoing what the attempt had done in the authenticator failed.
  struct CleanupFailed {
    CorvaneAuthenticationFailure failure;
    friend bool operator==(const CleanupFailed&, const CleanupFailed&) = default;
  };
  // Not the attempt that may be cancelled now; `active` is the running sign-in, if any.
  struct Stale {
    CorvaneSignInAttemptID requested;
    std::optional<CorvaneSignInAttemptID> active;
    friend bool operator==(const Stale&, const Stale&) = default;
  };

  std::variant<Cancelled, CleanupFailed, Stale> value;

  friend bool operator==(const CorvaneSignInCancellationResult&, const CorvaneSignInCancellationResult&) = default;
};

}  // namespace wayfern
