#pragma once
// The state of the account service that every observer of the account sees.
#include <optional>
#include <type_traits>
#include <variant>

#include "app/shared_values/account/corvane_authentication_failure.hpp"
#include "app/shared_values/account/corvane_credential_invalidation.hpp"
#include "app/account/account_client/corvane_sign_in_attempt_id.hpp"
#include "app/shared_values/account/corvane_sign_out_failure.hpp"
#include "app/shared_values/account/corvane_account_service_failure.hpp"
#include "app/account/account_services/corvane_authenticated_account.hpp"
#include "foundation/values/out_of_line_members.hpp"

namespace wayfern {

class CorvaneAccountState {
 public:
  enum class Case {
    signedOut,
    signingIn,
    refreshing,
    signingOut,
    ready,
    signInFailed,
    refreshFailed,
    signOutFailed,
    idle
  };

  // No account; the credential invalidation that signed the user out, when there was one.
  struct SignedOut {
    std::optional<CorvaneCredentialInvalidationReason> reason;
    friend bool operator==(const SignedOut&, const SignedOut&) = default;
  };
  // A sign-in attempt runs; the account signed in before it, if any, stays.
  struct SigningIn {
    CorvaneSignInAttemptID attemptID;
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    friend bool operator==(const SigningIn&, const SigningIn&) = default;
  };
  struct Refreshing {
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    friend bool operator==(const Refreshing&, const Refreshing&) = default;
  };
  struct SigningOut {
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    friend bool operator==(const SigningOut&, const SigningOut&) = default;
  };
  struct Ready {
    CorvaneAccountSnapshot snapshot;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct SignInFailed {
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    CorvaneAuthenticationFailure failure;
    friend bool operator==(const SignInFailed&, const SignInFailed&) = default;
  };
  struct RefreshFailed {
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    CorvaneAccountServiceFailure failure;
    friend bool operator==(const RefreshFailed&, const RefreshFailed&) = default;
  };
  struct SignOutFailed {
    std::optional<CorvaneAuthenticatedAccount> activeAccount;
    CorvaneSignOutFailure failure;
    friend bool operator==(const SignOutFailed&, const SignOutFailed&) = default;
  };
  // The service has not run any operation yet.
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };

  // Alternatives in the order of the cases.
  using Value = std::variant<SignedOut, SigningIn, Refreshing, SigningOut, Ready, SignInFailed, RefreshFailed,
                             SignOutFailed, Idle>;

  // A new service's state.
  CorvaneAccountState() : value_(Idle{}) {}
  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> CorvaneAccountState(Alternative state)
      : value_(std::move(state)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }

  // The account the state carries: `complete` for `ready`, the active account of the states that keep
  // one, nothing for `signedOut` and `idle`.
  std::optional<CorvaneAuthenticatedAccount> account() const;
  // Signed in: `ready`, `refreshFailed` (with or without an account), `signOutFailed` that keeps one.
  bool isSignedIn() const;
  // `ready`, or a state whose active account is present.
  bool hasAccount() const;
  // The attempt a person may still cancel: that of a `signingIn` state without an account.
  std::optional<CorvaneSignInAttemptID> signInAttemptID() const;

  FOUNDATION_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccountState, Value);

 private:
  Value value_;
};

}  // namespace wayfern
