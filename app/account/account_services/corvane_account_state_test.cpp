#include "app/account/account_services/corvane_account_state.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using State = CorvaneAccountState;

TEST(CorvaneAccountState, CarriesTheReadySnapshotOrTheKeptAccount) {
  CorvaneAccountSnapshot snapshot;
  snapshot.user.id = "user-1";
  snapshot.membership.planName = "Pro";
  const auto kept = CorvaneAuthenticatedAccount::identified(snapshot.user);
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};

  struct Case {
    const char* name;
    State state;
    std::optional<CorvaneAuthenticatedAccount> account;
  };
  const Case cases[] = {
      {"ready", State::Ready{snapshot}, CorvaneAuthenticatedAccount::complete(snapshot)},
      {"signed out", State::SignedOut{CorvaneCredentialInvalidationReason::authenticationRequired}, std::nullopt},
      {"idle", State::Idle{}, std::nullopt},
      {"signing in with the previous account", State::SigningIn{attempt, kept}, kept},
      {"signing in afresh", State::SigningIn{attempt, std::nullopt}, std::nullopt},
      {"refreshing", State::Refreshing{kept}, kept},
      {"sign-in failed keeps the account", State::SignInFailed{kept, CorvaneAuthenticationFailure::callbackCancelled()},
       kept},
      {"refresh failed without account",
       State::RefreshFailed{std::nullopt, CorvaneAccountServiceFailure::accountDetailsUnavailable()}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(c.state.account(), c.account) << c.name;
  EXPECT_EQ(State(State::Ready{snapshot}).kind(), State::Case::ready);
  EXPECT_EQ(State(State::Idle{}).kind(), State::Case::idle);
  EXPECT_EQ(CorvaneAuthenticatedAccount::credentialEstablished().kind(),
            CorvaneAuthenticatedAccount::Case::credentialEstablished);
  EXPECT_EQ(kept.kind(), CorvaneAuthenticatedAccount::Case::identified);
}

TEST(CorvaneAccountState, PredicatesFollowTheCaseAndTheKeptAccount) {
  CorvaneUserProfile profile;
  profile.id = "user-1";
  const auto kept = CorvaneAuthenticatedAccount::identified(profile);
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  const auto deleteFailed = CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::keychainWriteFailed(-1));
  const auto detailsUnavailable = CorvaneAccountServiceFailure::accountDetailsUnavailable();

  struct Case {
    const char* name;
    State state;
    bool isSignedIn;
    bool hasAccount;
    std::optional<CorvaneSignInAttemptID> attempt;
  };
  const Case cases[] = {
      {"ready", State::Ready{CorvaneAccountSnapshot{}}, true, true, std::nullopt},
      {"refresh failed without account", State::RefreshFailed{std::nullopt, detailsUnavailable}, true, false, std::nullopt},
      {"refresh failed with account", State::RefreshFailed{kept, detailsUnavailable}, true, true, std::nullopt},
      {"sign-out failed without account", State::SignOutFailed{std::nullopt, deleteFailed}, false, false, std::nullopt},
      {"sign-out failed with account", State::SignOutFailed{kept, deleteFailed}, true, true, std::nullopt},
      {"sign-in failed keeps the account", State::SignInFailed{kept, CorvaneAuthenticationFailure::callbackCancelled()},
       false, true, std::nullopt},
      {"signing in afresh", State::SigningIn{attempt, std::nullopt}, false, false, attempt},
      {"signing in with the previous account", State::SigningIn{attempt, kept}, false, true, std::nullopt},
      {"refreshing", State::Refreshing{kept}, false, true, std::nullopt},
      {"signing out", State::SigningOut{std::nullopt}, false, false, std::nullopt},
      {"signed out with a reason", State::SignedOut{CorvaneCredentialInvalidationReason::kickedOut}, false, false,
       std::nullopt},
      {"signed out", State::SignedOut{}, false, false, std::nullopt},
      {"idle", State::Idle{}, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.state.isSignedIn(), c.isSignedIn) << c.name;
    EXPECT_EQ(c.state.hasAccount(), c.hasAccount) << c.name;
    EXPECT_EQ(c.state.signInAttemptID(), c.attempt) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
