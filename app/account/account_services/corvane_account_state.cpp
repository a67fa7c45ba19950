#include "app/account/account_services/corvane_account_state.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CorvaneAccountState, Value);

std::optional<CorvaneAuthenticatedAccount> CorvaneAccountState::account() const {
  return std::visit(
      [](const auto& state) -> std::optional<CorvaneAuthenticatedAccount> {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, Ready>) {
          return CorvaneAuthenticatedAccount::complete(state.snapshot);
        } else if constexpr (std::is_same_v<State, SignedOut> || std::is_same_v<State, Idle>) {
          return std::nullopt;
        } else {
          return state.activeAccount;
        }
      },
      value_);
}

bool CorvaneAccountState::isSignedIn() const {
  switch (kind()) {
    case Case::ready:
    case Case::refreshFailed: return true;
    case Case::signOutFailed: return std::get<SignOutFailed>(value_).activeAccount.has_value();
    default: return false;
  }
}

bool CorvaneAccountState::hasAccount() const { return account().has_value(); }

std::optional<CorvaneSignInAttemptID> CorvaneAccountState::signInAttemptID() const {
  const auto* signingIn = std::get_if<SigningIn>(&value_);
  if (signingIn == nullptr || signingIn->activeAccount) return std::nullopt;
  return signingIn->attemptID;
}

}  // namespace wayfern
