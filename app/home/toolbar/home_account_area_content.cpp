#include "app/home/toolbar/home_account_area_content.hpp"

namespace wayfern {

namespace {

const CorvaneUserProfile* identifiedUser(const CorvaneAuthenticatedAccount& account) {
  if (const auto* profile = account.identifiedProfile()) return profile;
  if (const auto* membership = account.membershipSnapshot()) return &membership->user;
  if (const auto* complete = account.accountSnapshot()) return &complete->user;
  return nullptr;
}

}  // namespace

HomeAccountAreaContent homeAccountAreaContent(const CorvaneAccountState& state, bool canSignIn, bool isAwaitingAccount) {
  using Case = HomeAccountAreaContent::Case;
  if (const auto account = state.account()) {
    if (const auto* user = identifiedUser(*account)) {
      return {Case::signedIn, user->displayName(), user->validatedAvatarURL()};
    }
  }
  if (state.signInAttemptID()) return {Case::signingIn, {}, std::nullopt};
  if (canSignIn) return {Case::signIn, {}, std::nullopt};
  if (isAwaitingAccount) return {Case::awaitingAccount, {}, std::nullopt};
  return {Case::unavailable, {}, std::nullopt};
}

}  // namespace wayfern
