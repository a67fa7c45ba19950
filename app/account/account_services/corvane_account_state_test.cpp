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

}  // namespace
}  // namespace wayfern
