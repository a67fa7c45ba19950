// The settings account model over the real account service: the account service stand-in over HTTPS,
// the real credential broker and native authenticator, whose loopback callback server the browser's
// sign-in page reaches over real HTTP.
#include "app/settings_window/account/settings_account_usage_model.hpp"

#include <gtest/gtest.h>

#include "app/settings_window/account/testing/settings_account_model_fixture.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;
using Case = CorvaneAccountState::Case;
using testing::SignInPerson;

using testing::Shown;
constexpr auto kLongestWait = testing::kSettingsAccountLongestWait;

CorvaneUserProfile profile(std::string id) {
  CorvaneUserProfile user;
  user.id = std::move(id);
  return user;
}

TEST(SettingsAccountStateTest, EachStateSaysWhetherAnOperationRunsASignInMayStartAndWhoIsSignedIn) {
  const auto identified = CorvaneAuthenticatedAccount::identified(profile("u-identified"));
  const auto membership = CorvaneAuthenticatedAccount::membershipResolved({profile("u-membership"), {}});
  const auto bare = CorvaneAuthenticatedAccount::credentialEstablished();
  const CorvaneSignInAttemptID attempt{foundation::Uuid::random()};
  const auto cancelled = CorvaneAuthenticationFailure::callbackCancelled();
  const auto unavailable = CorvaneAccountServiceFailure::credential(CorvaneCredentialFailure::unavailable());
  struct Row {
    const char* name;
    CorvaneAccountState state;
    bool inProgress;
    bool canStartSignIn;
    std::optional<std::string> userID;
  };
  const Row rows[] = {
      {"idle", CorvaneAccountState::Idle{}, false, false, std::nullopt},
      {"signed out", CorvaneAccountState::SignedOut{}, false, true, std::nullopt},
      {"signing in", CorvaneAccountState::SigningIn{attempt, std::nullopt}, true, false, std::nullopt},
      {"signing in over an account", CorvaneAccountState::SigningIn{attempt, identified}, true, false, "u-identified"},
      {"refreshing", CorvaneAccountState::Refreshing{membership}, true, false, "u-membership"},
      {"signing out", CorvaneAccountState::SigningOut{bare}, true, false, std::nullopt},
      {"ready", CorvaneAccountState::Ready{{profile("u-ready"), {}, {}}}, false, false, "u-ready"},
      {"sign-in failed", CorvaneAccountState::SignInFailed{std::nullopt, cancelled}, false, true, std::nullopt},
      {"sign-in failed over an account", CorvaneAccountState::SignInFailed{identified, cancelled}, false, false,
       "u-identified"},
      {"refresh failed", CorvaneAccountState::RefreshFailed{std::nullopt, unavailable}, false, true, std::nullopt},
      {"refresh failed over an account", CorvaneAccountState::RefreshFailed{membership, unavailable}, false, false,
       "u-membership"},
      {"sign-out failed", CorvaneAccountState::SignOutFailed{identified, CorvaneSignOutFailure::credentialDelete(CorvaneCredentialFailure::unavailable())},
       false, false, "u-identified"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(isAccountOperationInProgress(row.state), row.inProgress);
    EXPECT_EQ(canStartAccountSignIn(row.state), row.canStartSignIn);
    const auto user = accountStateUser(row.state);
    EXPECT_EQ(user ? std::optional(user->id) : std::nullopt, row.userID);
  }
}

using SettingsAccountUsageModelTest = testing::SettingsAccountModelFixture;

TEST_F(SettingsAccountUsageModelTest, ANewModelRefusesASignInUntilTheStreamDeliversTheSignedOutState) {
  compose(SignInPerson::signsIn);
  EXPECT_EQ(model_->state().kind(), Case::idle);
  EXPECT_FALSE(model_->canStartSignIn());
  await(model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
  EXPECT_TRUE(accountEvents().empty());
  EXPECT_TRUE(world_.accountService().requestsFor(AccountServiceStandIn::kUserInfoPath).empty());

  reachSignedOut();
  EXPECT_TRUE(read([](const SettingsAccountUsageModel& model) { return model.canStartSignIn(); }));
  await(model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
  const auto shown = waitForState(Case::ready);
  EXPECT_EQ(shown.signInFailure, std::nullopt);
  EXPECT_EQ(read([](const SettingsAccountUsageModel& model) { return model.user()->id; }),
            *AccountServiceStandIn::defaultUserRecord().findString("id"));
  const auto events = accountEvents();
  ASSERT_EQ(events.size(), 1u);
  expectSettingsEvent(events[0], "account_sign_in_succeeded", false);
}

TEST_F(SettingsAccountUsageModelTest, AFailedSignInIsKeptAndReportedWithItsCategoryAndCode) {
  compose(SignInPerson::hasNoBrowser);
  reachSignedOut();
  await(model_->signIn(CorvaneNativeLoginLocale::japanese, nullptr));
  const auto failure = read([](const SettingsAccountUsageModel& model) { return model.signInFailure(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), CorvaneAccountServiceFailure::Case::authentication);
  const auto events = accountEvents();
  ASSERT_EQ(events.size(), 1u);
  expectSettingsEvent(events[0], "account_sign_in_failed", true);
  EXPECT_EQ(events[0].parameters.at("failure_category"), foundation::Json("authentication"));
  EXPECT_TRUE(foundation::findString(events[0].parameters, "failure_code")
                  ->starts_with("Wayfern.CorvaneAccountServiceFailure.authentication("));
}

TEST_F(SettingsAccountUsageModelTest, ACancelledSignInLogsTheCancellationAndKeepsNoFailure) {
  compose(SignInPerson::walksAway);
  reachSignedOut();
  auto signingIn = foundation::testing::futureOfAwaitable(world_.io().get_executor(),
                                                          model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
  waitForState(Case::signingIn);
  EXPECT_TRUE(read([](const SettingsAccountUsageModel& model) { return model.isOperationInProgress(); }));
  await(model_->cancelSignIn());
  ASSERT_EQ(signingIn.wait_for(kLongestWait), std::future_status::ready);
  EXPECT_EQ(read([](const SettingsAccountUsageModel& model) { return model.signInFailure(); }), std::nullopt);
  const auto events = accountEvents();
  ASSERT_EQ(events.size(), 1u);
  expectSettingsEvent(events[0], "account_sign_in_cancelled", false);
}

TEST_F(SettingsAccountUsageModelTest, SigningOutEndsSignedOutAndIsReportedAsSucceeded) {
  compose(SignInPerson::signsIn);
  reachSignedIn();
  await(model_->signOut());
  const auto shown = waitForState(Case::signedOut);
  EXPECT_EQ(shown.signOutFailure, std::nullopt);
  EXPECT_EQ(shown.remoteSignOutFailure, std::nullopt);
  EXPECT_EQ(world_.accountService().requestsFor(AccountServiceStandIn::kLogoutPath).size(), 1u);
  const auto events = accountEvents();
  ASSERT_EQ(events.size(), 2u);
  expectSettingsEvent(events[1], "account_sign_out_succeeded", false);
  // Signed out, there is nothing to sign out: the service is not asked again.
  await(model_->signOut());
  EXPECT_EQ(world_.accountService().requestsFor(AccountServiceStandIn::kLogoutPath).size(), 1u);
  EXPECT_EQ(accountEvents().size(), 2u);
}

TEST_F(SettingsAccountUsageModelTest, ARemoteSignOutFailureIsAPartialSuccessThatTheNextSignInClears) {
  compose(SignInPerson::signsIn);
  reachSignedIn();
  world_.accountService().script(AccountServiceStandIn::kLogoutPath,
                                 AccountServiceStandIn::envelope(500, "logout refused", std::nullopt, 500));
  await(model_->signOut());
  const auto shown = waitForState(Case::signedOut);
  EXPECT_EQ(shown.signOutFailure, std::nullopt);
  ASSERT_TRUE(shown.remoteSignOutFailure);
  EXPECT_EQ(shown.remoteSignOutFailure->kind(), CorvaneRemoteSignOutFailure::Case::client);
  const auto events = accountEvents();
  ASSERT_EQ(events.size(), 2u);
  expectSettingsEvent(events[1], "account_sign_out_partially_succeeded", true);
  EXPECT_TRUE(foundation::findString(events[1].parameters, "failure_code")
                  ->starts_with("Wayfern.CorvaneRemoteSignOutFailure.client(Wayfern.CorvaneClientFailure."));

  await(model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
  waitForState(Case::ready);
  EXPECT_EQ(read([](const SettingsAccountUsageModel& model) { return model.remoteSignOutFailure(); }), std::nullopt);
}

TEST_F(SettingsAccountUsageModelTest, ASecondSignOutBeforeTheStreamShowsTheFirstIsRejectedAndKeptAsTheFailure) {
  compose(SignInPerson::signsIn);
  reachSignedIn();
  // Both start before the stream can deliver `signingOut`: the service runs the first and rejects the second.
  await([](std::shared_ptr<SettingsAccountUsageModel> model) -> boost::asio::awaitable<void> {
    const auto executor = co_await boost::asio::this_coro::executor;
    foundation::spawnTask(executor, model->signOut(), "first sign-out");
    foundation::spawnTask(executor, model->signOut(), "second sign-out");
  }(model_));
  const auto shown = waitFor([](const Shown& now) { return now.state.kind() == Case::signedOut && now.signOutFailure; });
  ASSERT_TRUE(shown.signOutFailure);
  EXPECT_EQ(shown.signOutFailure->kind(), CorvaneAccountServiceFailure::Case::operationInProgress);
  EXPECT_EQ(world_.accountService().requestsFor(AccountServiceStandIn::kLogoutPath).size(), 1u);
  std::vector<std::string> names;
  for (const auto& event : accountEvents()) names.push_back(event.name);
  EXPECT_EQ(names, (std::vector<std::string>{"account_sign_in_succeeded", "account_sign_out_failed", "account_sign_out_succeeded"}));
}

}  // namespace
}  // namespace wayfern
