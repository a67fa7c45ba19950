#pragma once
// What the toolbar's account area shows for the account's state, the first case that applies: the
// signed-in user (an account identified at least: one with only an established credential does not
// count), a sign-in in progress with its cancel button, the sign-in button, a small progress indicator
// while the account is awaited, or the account-unavailable symbol.
#include <optional>
#include <string>

#include "app/account/account_services/corvane_account_state.hpp"

namespace wayfern {

struct HomeAccountAreaContent {
  enum class Case { signedIn, signingIn, signIn, awaitingAccount, unavailable };
  Case kind = Case::unavailable;
  std::string displayName;               // signedIn
  std::optional<std::string> avatarURL;  // signedIn: an "https" address with a host, else the placeholder

  friend bool operator==(const HomeAccountAreaContent&, const HomeAccountAreaContent&) = default;
};

HomeAccountAreaContent homeAccountAreaContent(const CorvaneAccountState& state, bool canSignIn, bool isAwaitingAccount);

}  // namespace wayfern
