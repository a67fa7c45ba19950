#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/api/macos_corvane_api_client.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/simulated_keychain.hpp"

// The broker over the real keychain store (a private Secret Service per test) and the real account
// API client, which refreshes against the account service stand-in over HTTPS. A refresh is held at the
// stand-in when a test needs it in flight while other calls run.
namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::Json;
using foundation::JsonObject;
using stand_ins::AccountServiceStandIn;

constexpr std::int64_t kNow = 1'900'000'000;
constexpr std::string_view kRefreshPath = AccountServiceStandIn::kTokenRefreshPath;

CorvaneCredential credentialExpiringAt(std::string token, std::optional<std::int64_t> expiresAt) {
  return CorvaneCredential{std::move(token), expiresAt, "refresh-token-0123456789", kNow + 86'400};
}

// The service's answer to a refresh: the user record with a new access token.
stand_ins::StandInResponse refreshedTo(std::string accessToken) {
  Json user = AccountServiceStandIn::defaultUserRecord();
  (*user.ifObject())["token"] = JsonObject{{"token", std::move(accessToken)},
                                           {"expire_at", kNow + 3'600},
                                           {"refresh_token", "refreshed-refresh-token-0123"},
                                           {"refresh_expire_at", kNow + 86'400}};
  return AccountServiceStandIn::envelope(0, "success", std::move(user));
}

class MacOSCorvaneCredentialBrokerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    service_.releaseHeld();
    testing::waitForIdleReportingQueue();
  }

  std::shared_ptr<MacOSCorvaneCredentialBroker> makeBroker(std::shared_ptr<platform::GenericPasswordKeychain> keychain) {
    auto store = std::make_shared<MacOSCorvaneCredentialStore>(std::move(keychain),
                                                               std::string(kCorvaneCredentialProductionAccount));
    return std::make_shared<MacOSCorvaneCredentialBroker>(io_.get_executor(), store, client_,
                                                          [this] { return now_.load(); });
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
  }
  // Runs the context until `done` holds; keychain calls and HTTP exchanges finish on threads of their own.
  void runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done() && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
    ASSERT_TRUE(done()) << "the broker never got there";
  }
  void runUntilRefreshIsHeld() {
    runUntil([this] { return service_.waitUntilHeld(0ms); });
  }
  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    auto result = start(std::move(operation));
    runUntil([&] { return result.wait_for(0s) == std::future_status::ready; });
    return result.get();
  }
  CorvaneCredentialInvalidationReport invalidate(const std::shared_ptr<MacOSCorvaneCredentialBroker>& broker,
                                                 CorvaneCredentialEpoch epoch, CorvaneCredentialInvalidation invalidation) {
    // Through an optional: a spawned coroutine's value must be default-constructible.
    return *await([](std::shared_ptr<MacOSCorvaneCredentialBroker> target, CorvaneCredentialEpoch rejected,
                     CorvaneCredentialInvalidation reason)
                      -> boost::asio::awaitable<std::optional<CorvaneCredentialInvalidationReport>> {
      co_return co_await target->invalidateCredential(rejected, std::move(reason));
    }(broker, epoch, std::move(invalidation)));
  }
  // Every update the stream holds right now.
  std::vector<CorvaneAccessTokenUpdate> drain(const std::shared_ptr<CorvaneAccessTokenProviding::UpdateStream>& stream) {
    std::vector<CorvaneAccessTokenUpdate> updates;
    for (;;) {
      auto next = start(stream->next());
      io_.poll();
      if (next.wait_for(0s) != std::future_status::ready) {
        stream->finish();  // ends the pending next(); the stream is not used again
        io_.poll();
        return updates;
      }
      updates.push_back(*next.get());
    }
  }
  // The refresh tokens the service received, in order.
  std::vector<std::string> refreshTokensSent() const {
    std::vector<std::string> tokens;
    for (const auto& request : service_.requestsFor(kRefreshPath)) {
      const auto body = foundation::readJson(request.body);
      const auto* object = body ? body->ifObject() : nullptr;
      const auto member = object != nullptr ? object->find("refresh_token") : JsonObject::const_iterator{};
      tokens.push_back(object != nullptr && member != object->end() && member->second.ifString() != nullptr
                           ? *member->second.ifString()
                           : "<not a refresh request>");
    }
    return tokens;
  }
  std::optional<CorvaneCredential> stored() const {
    auto loaded = MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount)).loadCredential();
    return loaded ? std::optional(*loaded) : std::nullopt;
  }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient reporter_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::atomic<std::int64_t> now_ = kNow;
  std::shared_ptr<MacOSCorvaneAPIClient> client_ = std::make_shared<MacOSCorvaneAPIClient>(
      io_.get_executor(), testing::standInIdentity(), "1.2.3", testing::sessionReaching(service_));
  std::shared_ptr<platform::SecretServiceKeychain> keychain_ = std::make_shared<platform::SecretServiceKeychain>();
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = makeBroker(keychain_);
};

TEST_F(MacOSCorvaneCredentialBrokerTest, AcceptedCredentialsAreStoredHandedOutAndPublishedInEpochOrder) {
  EXPECT_EQ(await(broker_->currentAccessToken()),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
  EXPECT_EQ(await(broker_->currentCredential()),
            CorvaneAccessTokenProviding::CurrentCredential(std::optional<CorvaneAccessToken>()));
  const auto updates = await(broker_->accessTokenUpdates());

  EXPECT_EQ(await(broker_->acceptCredential(credentialExpiringAt("first-access-token", std::nullopt))),
            CorvaneCredentialEpoch{1});
  EXPECT_EQ(await(broker_->acceptCredential(credentialExpiringAt("second-access-token", kNow + 3'600))),
            CorvaneCredentialEpoch{2});
  EXPECT_EQ(await(broker_->currentAccessToken()), (CorvaneAccessToken{"second-access-token", {2}}));
  // A later observer starts with the current token.
  const auto later = await(broker_->accessTokenUpdates());
  using Cleared = MacOSCorvaneCredentialBroker::ClearResult;
  EXPECT_EQ(await(broker_->clearCredential({1})), Cleared(std::nullopt)) << "a stale epoch clears nothing";
  EXPECT_EQ(await(broker_->clearCredential({2})), Cleared(CorvaneCredentialEpoch{3}));

  EXPECT_EQ(drain(updates), (std::vector<CorvaneAccessTokenUpdate>{
                                CorvaneAccessTokenUpdate::established({"first-access-token", {1}}),
                                CorvaneAccessTokenUpdate::established({"second-access-token", {2}}),
                                CorvaneAccessTokenUpdate::cleared({3}, std::nullopt)}));
  EXPECT_EQ(drain(later), (std::vector<CorvaneAccessTokenUpdate>{
                              CorvaneAccessTokenUpdate::established({"second-access-token", {2}}),
                              CorvaneAccessTokenUpdate::cleared({3}, std::nullopt)}));
  EXPECT_EQ(await(broker_->currentAccessToken()),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ANewRunStartsFromTheKeychainAtEpochZero) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("stored-access-token", kNow + 3'600))));
  const auto relaunched = makeBroker(keychain_);
  // Nothing is cached yet, so a new observer hears nothing until a token is asked for.
  const auto updates = await(relaunched->accessTokenUpdates());
  EXPECT_TRUE(drain(updates).empty());
  EXPECT_EQ(await(relaunched->currentAccessToken()), (CorvaneAccessToken{"stored-access-token", {0}}));

  // Sign-out removes what was stored, even when nothing was cached, and tells the observers.
  const auto signedOut = makeBroker(keychain_);
  const auto observer = await(signedOut->accessTokenUpdates());
  EXPECT_EQ(await(signedOut->removeCredential()), credentialExpiringAt("stored-access-token", kNow + 3'600));
  EXPECT_EQ(*await(signedOut->removeCredential()),
            MacOSCorvaneCredentialBroker::CredentialResult(std::unexpected(CorvaneCredentialFailure::unavailable())))
      << "nothing stored is still a sign-out";
  EXPECT_EQ(drain(observer), (std::vector<CorvaneAccessTokenUpdate>{CorvaneAccessTokenUpdate::cleared({1}, std::nullopt),
                                                                   CorvaneAccessTokenUpdate::cleared({2}, std::nullopt)}));
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ATokenIsRefreshedFromSixtySecondsBeforeItsExpiry) {
  const struct {
    const char* name;
    CorvaneCredential credential;
    bool refreshes;
    std::optional<CorvaneCredentialFailure> failure;
  } cases[] = {
      {"61 s left", credentialExpiringAt("access-token-61s", kNow + 61), false, std::nullopt},
      {"60 s left", credentialExpiringAt("access-token-60s", kNow + 60), true, std::nullopt},
      {"refresh token expires now",
       CorvaneCredential{"access-token-late", kNow + 60, "refresh-token-0123456789", kNow}, false,
       CorvaneCredentialFailure::refreshRequiredButUnavailable()},
      {"no refresh token", CorvaneCredential{"access-token-alone", kNow, std::nullopt, std::nullopt}, false,
       CorvaneCredentialFailure::refreshRequiredButUnavailable()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto refreshesBefore = refreshTokensSent().size();
    ASSERT_TRUE(await(broker_->acceptCredential(testCase.credential)));
    if (testCase.refreshes) service_.script(kRefreshPath, refreshedTo("refreshed-access-token"));
    const auto answer = await(broker_->currentAccessToken());
    if (testCase.failure) {
      EXPECT_EQ(answer, std::unexpected(CorvaneAccessTokenFailure::credential(*testCase.failure)));
      EXPECT_EQ(await(broker_->usableCredential()), std::unexpected(*testCase.failure)) << "the credential stays cached";
    } else {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->rawValue, testCase.refreshes ? "refreshed-access-token" : testCase.credential.accessToken);
    }
    EXPECT_EQ(refreshTokensSent().size() - refreshesBefore, testCase.refreshes ? 1u : 0u);
  }
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ConcurrentCallersShareOneRefreshAndItsNewEpoch) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-access-token", kNow + 30))));
  service_.holdNext(kRefreshPath);
  service_.script(kRefreshPath, refreshedTo("refreshed-access-token"));
  std::vector<std::future<CorvaneAccessTokenProviding::AccessTokenResult>> tokens;
  for (int caller = 0; caller < 10; ++caller) tokens.push_back(start(broker_->currentAccessToken()));
  runUntilRefreshIsHeld();
  io_.poll();
  service_.releaseHeld();
  for (auto& token : tokens) {
    runUntil([&] { return token.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(token.get(), (CorvaneAccessToken{"refreshed-access-token", {2}}));
  }
  EXPECT_EQ(refreshTokensSent(), std::vector<std::string>{"refresh-token-0123456789"});
  // Saved as well, with the service's new refresh token: a new run finds the refreshed credential.
  EXPECT_EQ(stored(), (CorvaneCredential{"refreshed-access-token", kNow + 3'600, "refreshed-refresh-token-0123",
                                         kNow + 86'400}));
  EXPECT_EQ(await(makeBroker(keychain_)->currentAccessToken())->rawValue, "refreshed-access-token");
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ARefreshEndingAfterASignOutDoesNotSignTheOldAccountBackIn) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("old-account-token", kNow + 30))));
  const auto updates = await(broker_->accessTokenUpdates());
  service_.holdNext(kRefreshPath);
  service_.script(kRefreshPath, refreshedTo("old-account-refreshed"));
  auto waiting = start(broker_->currentAccessToken());
  runUntilRefreshIsHeld();

  ASSERT_TRUE(await(broker_->removeCredential()));
  service_.releaseHeld();
  runUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(waiting.get(),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(drain(updates), (std::vector<CorvaneAccessTokenUpdate>{
                                CorvaneAccessTokenUpdate::established({"old-account-token", {1}}),
                                CorvaneAccessTokenUpdate::cleared({2}, std::nullopt)}));

  // A new sign-in during a refresh wins the same way: its callers get the new account's token.
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-again-token", kNow + 30))));
  service_.holdNext(kRefreshPath);
  service_.script(kRefreshPath, refreshedTo("stale-refreshed-token"));
  auto again = start(broker_->currentAccessToken());
  runUntilRefreshIsHeld();
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("new-account-token", kNow + 3'600))));
  service_.releaseHeld();
  runUntil([&] { return again.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(again.get(), (CorvaneAccessToken{"new-account-token", {4}}));
  EXPECT_EQ(stored()->accessToken, "new-account-token");
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ARefreshTheServiceRejectsAsInvalidDeletesTheCredential) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-access-token", kNow))));
  const auto updates = await(broker_->accessTokenUpdates());
  service_.script(kRefreshPath, AccountServiceStandIn::envelope(1002, "token expired", Json(nullptr)));
  const CorvaneAPIErrorEvidence evidence{1002, "token expired"};
  const auto rejection = CorvaneClientFailure::apiRejected(CorvaneResource::refresh, evidence);
  EXPECT_EQ(await(broker_->currentAccessToken()), std::unexpected(CorvaneAccessTokenFailure::credential(
                                                      CorvaneCredentialFailure::refreshFailed(rejection))));
  const auto invalidation = CorvaneCredentialInvalidation::fromEvidence(evidence);
  ASSERT_TRUE(invalidation);
  EXPECT_EQ(drain(updates), (std::vector<CorvaneAccessTokenUpdate>{
                                CorvaneAccessTokenUpdate::established({"expiring-access-token", {1}}),
                                CorvaneAccessTokenUpdate::cleared({2}, invalidation->reason)}));
  EXPECT_EQ(await(broker_->currentAccessToken()),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));

  // A refresh the service does not answer (the connection drops) leaves the credential where it was.
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-again-token", kNow))));
  service_.script(kRefreshPath, stand_ins::StandInResponse{.dropConnection = true});
  const auto dropped = await(broker_->currentAccessToken());
  EXPECT_FALSE(dropped.has_value());
  EXPECT_EQ(stored()->accessToken, "expiring-again-token") << "not deleted";
  EXPECT_EQ(refreshTokensSent().size(), 2u);
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ARejectionThatCannotBeDeletedStaysOnRecordUntilTheNextChange) {
  const auto simulated = std::make_shared<platform::SimulatedKeychain>();
  const auto broker = makeBroker(simulated);
  ASSERT_TRUE(await(broker->acceptCredential(credentialExpiringAt("rejected-access-token", std::nullopt))));
  const auto invalidation = *CorvaneCredentialInvalidation::fromEvidence({1001, "invalid token"});

  EXPECT_EQ(invalidate(broker, {0}, invalidation), CorvaneCredentialInvalidationReport::ignoredStaleEpoch());
  simulated->failWith(platform::kKeychainInteractionNotAllowed);
  EXPECT_EQ(invalidate(broker, {1}, invalidation),
            CorvaneCredentialInvalidationReport::invalidationFailed(
                CorvaneCredentialFailure::keychainWriteFailed(platform::kKeychainInteractionNotAllowed)));
  EXPECT_EQ(await(broker->currentAccessToken()),
            std::unexpected(CorvaneAccessTokenFailure::authenticationNotAccepted(invalidation)));
  EXPECT_EQ(invalidate(broker, {1}, invalidation),
            CorvaneCredentialInvalidationReport::ignoredAlreadyRejected());
  EXPECT_EQ(await(broker->clearCredential({1})), std::unexpected(CorvaneCredentialFailure::keychainWriteFailed(
                                                     platform::kKeychainInteractionNotAllowed)));

  simulated->failWith(std::nullopt);
  EXPECT_EQ(await(broker->acceptCredential(credentialExpiringAt("fresh-access-token", std::nullopt))),
            CorvaneCredentialEpoch{2});
  EXPECT_EQ(await(broker->currentAccessToken()), (CorvaneAccessToken{"fresh-access-token", {2}}));
  EXPECT_EQ(invalidate(broker, {2}, invalidation),
            CorvaneCredentialInvalidationReport::credentialInvalidated({3}));
}

}  // namespace
}  // namespace wayfern
