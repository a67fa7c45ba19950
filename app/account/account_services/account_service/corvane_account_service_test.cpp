// The account service over the real account client against the account service stand-in (HTTPS on
// the loopback interface), the real credential broker and stores over a private Secret Service, and
// the real native authenticator, whose sign-in page is played over real HTTP by the URL opener.
#include "app/account/account_services/account_service/corvane_account_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <algorithm>
#include <thread>
#include <type_traits>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/url/parse.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/account/credential_broker/macos_corvane_device_identifier_store.hpp"
#include "app/account/native_sign_in/testing/loopback_http_test_client.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;
using State = CorvaneAccountState;
using StateCase = CorvaneAccountState::Case;
using AccountCase = CorvaneAuthenticatedAccount::Case;
using ServiceFailure = CorvaneAccountServiceFailure;

const std::string kSignInToken = "callback-token-0123456789";

// The sign-in page as the browser shows it: it posts the token to the callback server, or never answers.
class SignInPage final : public DesktopURLOpening {
 public:
  explicit SignInPage(bool answers) : answers_(answers) {}

  boost::asio::awaitable<bool> openURL(std::string url) override {
    if (!answers_) co_return true;
    const auto page = boost::urls::parse_uri(url).value();
    std::map<std::string, std::string> query;
    for (const auto& item : page.params()) query[item.key] = item.value;
    const auto port = static_cast<std::uint16_t>(std::stoi(query["native_port"]));
    visitor_ = std::jthread([port, nonce = query["native_nonce"]] {
      const std::string headers = "Host: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: " +
                                  AccountServiceStandIn::webBaseURL() + "\r\nContent-Type: application/json\r\n";
      testing::exchangeWithCallbackServer(
          port, testing::callbackRequest("POST", headers,
                                         R"({"token":")" + kSignInToken + R"(","nonce":")" + nonce + R"("})"));
    });
    co_return true;
  }

 private:
  bool answers_;
  std::jthread visitor_;
};

// A state reduced to what the scenarios compare: its case and the case of the account it carries.
struct StateShape {
  StateCase state;
  std::optional<AccountCase> account;
  friend bool operator==(const StateShape&, const StateShape&) = default;
};

std::ostream& operator<<(std::ostream& out, const StateShape& shape) {
  out << static_cast<int>(shape.state);
  if (shape.account) out << "/" << static_cast<int>(*shape.account);
  return out;
}

StateShape shapeOf(const State& state) {
  const auto account = state.account();
  return {state.kind(), account ? std::optional(account->kind()) : std::nullopt};
}

foundation::Json membershipWithoutPlanName() {
  auto membership = AccountServiceStandIn::defaultMembershipRecord();
  (*membership.ifObject())["plan_name"] = "";
  return membership;
}

class CorvaneAccountServiceTest : public ::testing::Test {
 protected:
  CorvaneAccountServiceTest() { (void)credentialStore().deleteCredential(); }
  ~CorvaneAccountServiceTest() override {
    stopCollecting_.emit(boost::asio::cancellation_type::terminal);
    drain();
    testing::waitForIdleReportingQueue();
  }

  void makeService(bool pageAnswers = true) {
    page_ = std::make_shared<SignInPage>(pageAnswers);
    auto deviceStore =
        std::make_shared<MacOSCorvaneDeviceIdentifierStore>(keychain_, std::string(kCorvaneDeviceIdentifierProductionAccount));
    authenticator_ = std::make_shared<MacOSCorvaneNativeAuthenticator>(
        io_.get_executor(),
        MacOSCorvaneNativeAuthenticator::Dependencies{identity(), client_, broker_, deviceStore, page_, &clock_});
    service_ = CorvaneAccountService::create(io_.get_executor(), {client_, authenticator_, broker_, deviceStore});
    foundation::spawnTask(io_, collect(await(service_->stateUpdates())), "state collection", stopCollecting_.slot());
    drain();
  }

  static MacOSCorvaneClientIdentity identity() {
    MacOSCorvaneClientIdentity identity = MacOSCorvaneClientIdentity::production();
    identity.webBaseURL = AccountServiceStandIn::webBaseURL();
    return identity;
  }
  MacOSCorvaneCredentialStore credentialStore() {
    return MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount));
  }
  void storeCredential() {
    ASSERT_TRUE(credentialStore().saveCredential({std::string(AccountServiceStandIn::kIssuedAccessToken), std::nullopt,
                                                  std::nullopt, std::nullopt}));
  }

  // Owns the observer's stream until the fixture stops it.
  boost::asio::awaitable<void> collect(std::unique_ptr<CorvaneAccountStateStream> observer) {
    while (auto state = co_await observer->next()) states_.push_back(std::move(*state));
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }
  template <typename T>
  T await(std::future<T> result) {
    if constexpr (std::is_void_v<T>) {
      foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the account service");
      drain();
    } else {
      auto value = foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the account service");
      drain();
      return value;
    }
  }
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return await(start(std::move(operation)));
  }
  // Runs what is ready, so the collector has every published state.
  void drain() {
    io_.restart();
    while (io_.poll() != 0) {
    }
  }
  // Runs the context until `done` holds.
  void runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
    ASSERT_TRUE(done());
  }
  std::vector<StateShape> shapes() const {
    std::vector<StateShape> result;
    for (const auto& state : states_) result.push_back(shapeOf(state));
    return result;
  }
  // Signs in through the page and forgets the states it published.
  void signIn() {
    ASSERT_TRUE(await(service_->signIn(CorvaneNativeLoginLocale::english)));
    ASSERT_EQ(states_.back().kind(), StateCase::ready);
    states_.clear();
  }

  testing::IdleReportingQueue idleBefore_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  foundation::SystemClock clock_;
  AccountServiceStandIn accountService_;
  std::shared_ptr<platform::SecretServiceKeychain> keychain_ = std::make_shared<platform::SecretServiceKeychain>();
  std::shared_ptr<MacOSCorvaneAPIClient> client_ = std::make_shared<MacOSCorvaneAPIClient>(
      io_.get_executor(), identity(), "1.2.3", testing::sessionReaching(accountService_));
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(keychain_, std::string(kCorvaneCredentialProductionAccount)), client_);
  std::shared_ptr<SignInPage> page_;
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> authenticator_;
  std::shared_ptr<CorvaneAccountService> service_;
  boost::asio::cancellation_signal stopCollecting_;
  std::vector<State> states_;
};

TEST_F(CorvaneAccountServiceTest, SignInThroughTheBrowserLoadsTheAccountStepByStep) {
  makeService();
  EXPECT_EQ(shapes(), (std::vector<StateShape>{{StateCase::idle, std::nullopt}}));
  EXPECT_EQ(await(service_->currentAccessToken()).value(), std::nullopt) << "idle hands out no token";
  states_.clear();

  const auto user = await(service_->signIn(CorvaneNativeLoginLocale::english));
  ASSERT_TRUE(user) << user.error().code();
  EXPECT_EQ(user->id, "user-1");
  EXPECT_EQ(shapes(), (std::vector<StateShape>{{StateCase::signingIn, std::nullopt},
                                               {StateCase::signingIn, AccountCase::identified},
                                               {StateCase::signingIn, AccountCase::membershipResolved},
                                               {StateCase::ready, AccountCase::complete}}));
  const auto& attempt = std::get<State::SigningIn>(states_[0].value()).attemptID;
  EXPECT_EQ(std::get<State::SigningIn>(states_[2].value()).attemptID, attempt);
  const auto& ready = std::get<State::Ready>(states_.back().value()).snapshot;
  EXPECT_EQ(ready.membership.planName, "Pro");
  ASSERT_TRUE(ready.usage.basicCredit);
  EXPECT_EQ(credentialStore().loadCredential()->accessToken, AccountServiceStandIn::kIssuedAccessToken);
  EXPECT_EQ(await(service_->currentAccessToken()).value(), std::string(AccountServiceStandIn::kIssuedAccessToken));
  EXPECT_EQ(accountService_.requestsFor(AccountServiceStandIn::kPaymentInfoPath).size(), 1u);
  EXPECT_EQ(accountService_.requestsFor(AccountServiceStandIn::kUsagePath).size(), 1u);
}

TEST_F(CorvaneAccountServiceTest, OneOperationAtATimeAndAPendingBrowserStepCanBeCancelled) {
  makeService(/*pageAnswers=*/false);
  auto signingIn = start(service_->signIn(CorvaneNativeLoginLocale::english));
  runUntil([&] { return states_.size() == 2; });
  const auto attempt = *states_.back().signInAttemptID();

  const auto busy = ServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn);
  EXPECT_EQ(await(service_->refresh()).error(), busy);
  EXPECT_EQ(await(service_->signOut()).error(), busy);
  EXPECT_EQ(await(service_->signIn(CorvaneNativeLoginLocale::english)).error(), busy);
  EXPECT_EQ(states_.size(), 2u) << "a refused operation publishes nothing";

  const CorvaneSignInAttemptID other{foundation::Uuid::random()};
  EXPECT_EQ(await(service_->cancelSignIn(other)),
            (CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::Stale{other, attempt}}));
  EXPECT_EQ(await(service_->cancelSignIn(attempt)),
            (CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::Cancelled{}}));
  EXPECT_EQ(states_.back(), State(State::SignedOut{}));

  const auto cancelled = await(std::move(signingIn));
  EXPECT_EQ(cancelled.error(), ServiceFailure::authentication(CorvaneAuthenticationFailure::callbackCancelled()));
  EXPECT_EQ(states_.back(), State(State::SignedOut{})) << "the cancelled sign-in publishes nothing more";
  EXPECT_EQ(await(service_->cancelSignIn(attempt)),
            (CorvaneSignInCancellationResult{CorvaneSignInCancellationResult::Stale{attempt, std::nullopt}}));
  EXPECT_TRUE(await(service_->refresh()).error() !=
              ServiceFailure::operationInProgress(CorvaneAccountOperation::signingIn))
      << "the slot is free again";
}

TEST_F(CorvaneAccountServiceTest, RefreshWithoutACredentialSignsOutWithoutAReason) {
  makeService();
  states_.clear();
  EXPECT_EQ(await(service_->refresh()).error(),
            ServiceFailure::accessToken(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
  EXPECT_EQ(states_, (std::vector<State>{State::Refreshing{std::nullopt}, State::SignedOut{}}));
  EXPECT_TRUE(accountService_.requestsFor(AccountServiceStandIn::kUserInfoPath).empty());
}

TEST_F(CorvaneAccountServiceTest, RefreshOfAStoredCredentialBuildsTheAccountThenKeepsItThroughTheNextRefresh) {
  storeCredential();
  makeService();
  states_.clear();
  const auto first = await(service_->refresh());
  ASSERT_TRUE(first) << first.error().code();
  EXPECT_EQ(shapes(), (std::vector<StateShape>{{StateCase::refreshing, std::nullopt},
                                               {StateCase::refreshing, AccountCase::credentialEstablished},
                                               {StateCase::refreshing, AccountCase::identified},
                                               {StateCase::refreshing, AccountCase::membershipResolved},
                                               {StateCase::ready, AccountCase::complete}}));
  states_.clear();

  // The same user again: the complete account stays in every progress state.
  ASSERT_TRUE(await(service_->refresh()));
  EXPECT_EQ(shapes(), (std::vector<StateShape>{{StateCase::refreshing, AccountCase::complete},
                                               {StateCase::refreshing, AccountCase::complete},
                                               {StateCase::refreshing, AccountCase::complete},
                                               {StateCase::ready, AccountCase::complete}}));
  EXPECT_EQ(*states_[0].account(), *states_[2].account());
}

TEST_F(CorvaneAccountServiceTest, RefreshFailuresKeepTheAccountUnlessTheCredentialIsInvalid) {
  struct Case {
    const char* name;
    std::string_view path;
    stand_ins::StandInResponse answer;
    StateShape finalState;
    bool credentialKept;
  };
  const Case cases[] = {
      {"membership rejected as kicked out", AccountServiceStandIn::kPaymentInfoPath,
       AccountServiceStandIn::envelope(1012, "kicked out"), {StateCase::signedOut, std::nullopt}, false},
      {"profile rejected as kicked out", AccountServiceStandIn::kUserInfoPath,
       AccountServiceStandIn::envelope(1012, "kicked out"), {StateCase::signedOut, std::nullopt}, false},
      {"membership without a plan name", AccountServiceStandIn::kPaymentInfoPath,
       AccountServiceStandIn::envelope(0, "success", membershipWithoutPlanName()),
       {StateCase::refreshFailed, AccountCase::complete}, true},
      {"usage request dropped", AccountServiceStandIn::kUsagePath,
       stand_ins::StandInResponse{.dropConnection = true}, {StateCase::refreshFailed, AccountCase::complete}, true},
      {"business error that is no credential matter", AccountServiceStandIn::kPaymentInfoPath,
       AccountServiceStandIn::envelope(5001, "busy"), {StateCase::refreshFailed, AccountCase::complete}, true},
  };
  storeCredential();
  makeService();
  for (const auto& c : cases) {
    storeCredential();
    ASSERT_TRUE(await(service_->refresh())) << c.name;
    states_.clear();
    accountService_.script(c.path, c.answer);
    const auto refreshed = await(service_->refresh());
    ASSERT_FALSE(refreshed) << c.name;
    EXPECT_EQ(refreshed.error().kind(), ServiceFailure::Case::client) << c.name;
    EXPECT_EQ(shapeOf(states_.back()), c.finalState) << c.name;
    EXPECT_EQ(credentialStore().loadCredential().has_value(), c.credentialKept) << c.name;
    if (!c.credentialKept) {
      EXPECT_EQ(states_.back(), State(State::SignedOut{CorvaneCredentialInvalidationReason::kickedOut})) << c.name;
    }
  }
}

TEST_F(CorvaneAccountServiceTest, ACredentialClearedDuringARefreshEndsItAtTheNextMarkerCheck) {
  storeCredential();
  makeService();
  await(service_->accessTokenUpdates());
  await(service_->accessTokenUpdates());  // a second start changes nothing
  ASSERT_TRUE(await(service_->refresh()));
  const auto token = await(broker_->currentAccessToken());
  ASSERT_TRUE(token);
  states_.clear();

  auto slowMembership = AccountServiceStandIn::envelope(0, "success", AccountServiceStandIn::defaultMembershipRecord());
  slowMembership.delay = 1s;
  accountService_.script(AccountServiceStandIn::kPaymentInfoPath, slowMembership);
  auto refreshing = start(service_->refresh());
  // Refreshing, then refreshing after the profile: the membership request is under way.
  runUntil([&] { return states_.size() == 2; });
  const CorvaneCredentialInvalidation invalidation{CorvaneCredentialInvalidationReason::loggedOut, {1013, "logged out"}};
  const auto invalidate = [](std::shared_ptr<MacOSCorvaneCredentialBroker> broker, CorvaneCredentialEpoch epoch,
                              CorvaneCredentialInvalidation rejection)
      -> boost::asio::awaitable<CorvaneCredentialInvalidationReport::Case> {
    co_return (co_await broker->invalidateCredential(epoch, std::move(rejection))).kind();
  };
  EXPECT_EQ(await(invalidate(broker_, token->epoch, invalidation)),
            CorvaneCredentialInvalidationReport::Case::credentialInvalidated);
  runUntil([&] { return std::ranges::count(states_, State(State::Refreshing{std::nullopt})) == 1; });

  EXPECT_EQ(await(std::move(refreshing)).error(),
            ServiceFailure::accessToken(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
  EXPECT_EQ(states_.back(), State(State::SignedOut{CorvaneCredentialInvalidationReason::loggedOut}));
  EXPECT_EQ(await(service_->currentAccessToken()).value(), std::nullopt);
  await(service_->stopAccessTokenUpdates());
  await(service_->stopAccessTokenUpdates());
}

TEST_F(CorvaneAccountServiceTest, SignOutDropsTheAccountAndReportsTheRemoteOutcomeApart) {
  makeService();
  signIn();
  const auto signedOut = await(service_->signOut());
  ASSERT_TRUE(signedOut);
  EXPECT_FALSE(*signedOut);
  EXPECT_EQ(shapes(), (std::vector<StateShape>{{StateCase::signingOut, AccountCase::complete},
                                               {StateCase::signedOut, std::nullopt}}));
  EXPECT_FALSE(credentialStore().loadCredential());
  EXPECT_EQ(accountService_.requestsFor(AccountServiceStandIn::kLogoutPath).size(), 1u);

  signIn();
  accountService_.script(AccountServiceStandIn::kLogoutPath, AccountServiceStandIn::envelope(500, "down", std::nullopt, 500));
  const auto remoteFailed = await(service_->signOut());
  ASSERT_TRUE(remoteFailed);
  ASSERT_TRUE(*remoteFailed);
  EXPECT_EQ((*remoteFailed)->kind(), CorvaneRemoteSignOutFailure::Case::client);
  EXPECT_EQ(states_.back(), State(State::SignedOut{}));
}

TEST_F(CorvaneAccountServiceTest, AnActiveAccountIsRequiredAndASignOutUnderWayEndsIt) {
  makeService();
  const auto noAccount = ServiceFailure::credential(CorvaneCredentialFailure::unavailable());
  EXPECT_EQ(await(service_->requireActiveAccount()).error(), noAccount);
  signIn();
  EXPECT_TRUE(await(service_->requireActiveAccount()));

  // A refresh under way keeps the account.
  accountService_.holdNext(AccountServiceStandIn::kUsagePath);
  auto refreshing = start(service_->refresh());
  runUntil([&] { return accountService_.waitUntilHeld(0ms); });
  EXPECT_EQ(states_.back().kind(), StateCase::refreshing);
  EXPECT_TRUE(await(service_->requireActiveAccount()));
  accountService_.releaseHeld();
  ASSERT_TRUE(await(std::move(refreshing)));

  accountService_.holdNext(AccountServiceStandIn::kLogoutPath);
  auto signingOut = start(service_->signOut());
  runUntil([&] { return accountService_.waitUntilHeld(0ms); });
  EXPECT_EQ(states_.back().kind(), StateCase::signingOut);
  EXPECT_EQ(await(service_->requireActiveAccount()).error(),
            ServiceFailure::operationInProgress(CorvaneAccountOperation::signingOut));
  accountService_.releaseHeld();
  ASSERT_TRUE(await(std::move(signingOut)));
  EXPECT_EQ(await(service_->requireActiveAccount()).error(), noAccount);
}

TEST_F(CorvaneAccountServiceTest, ASignInWhoseDetailsFailStillSignsIn) {
  makeService();
  states_.clear();
  accountService_.script(AccountServiceStandIn::kUsagePath, stand_ins::StandInResponse{.dropConnection = true});
  const auto user = await(service_->signIn(CorvaneNativeLoginLocale::english));
  ASSERT_TRUE(user);
  EXPECT_EQ(shapeOf(states_.back()), (StateShape{StateCase::refreshFailed, AccountCase::membershipResolved}));
  EXPECT_TRUE(states_.back().isSignedIn());

  // A second sign-in while signed in keeps the account meanwhile, so it offers no attempt to cancel.
  states_.clear();
  auto again = start(service_->signIn(CorvaneNativeLoginLocale::english));
  runUntil([&] { return !states_.empty(); });
  EXPECT_FALSE(states_[0].signInAttemptID());
  EXPECT_TRUE(states_[0].hasAccount());
  ASSERT_TRUE(await(std::move(again)));
  EXPECT_EQ(states_.back().kind(), StateCase::ready);
}

TEST_F(CorvaneAccountServiceTest, AnObserverThatStopsLeavesTheOthersEveryState) {
  makeService();
  states_.clear();
  auto second = await(service_->stateUpdates());
  EXPECT_EQ(*await(second->next()), State(State::Idle{}));
  ASSERT_FALSE(await(service_->refresh()));
  second.reset();
  drain();
  ASSERT_FALSE(await(service_->refresh()));
  EXPECT_EQ(states_, (std::vector<State>{State::Refreshing{std::nullopt}, State::SignedOut{},
                                         State::Refreshing{std::nullopt}, State::SignedOut{}}));
}

}  // namespace
}  // namespace wayfern
