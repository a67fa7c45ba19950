#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "platform/keychain/private_secret_service.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/keychain/simulated_keychain.hpp"

// The broker over the real keychain store (a private Secret Service per test). The account service is
// the one thing scripted here: its refresh answers when the test says so, so a refresh can be held in
// flight while other calls run.
namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'900'000'000;

CorvaneCredential credentialExpiringAt(std::string token, std::optional<std::int64_t> expiresAt) {
  return CorvaneCredential{std::move(token), expiresAt, "refresh-token-0123456789", kNow + 86'400};
}

class ScriptedRefreshClient final : public CorvaneClient {
 public:
  boost::asio::awaitable<Result<CorvaneUserResponse>> fetchUser(std::string, std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::user, -1));
  }
  boost::asio::awaitable<Result<CorvaneMembership>> fetchMembership(std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::membership, -1));
  }
  boost::asio::awaitable<Result<CorvaneUsage>> fetchUsage(std::string) override {
    co_return std::unexpected(CorvaneClientFailure::transport(CorvaneResource::usage, -1));
  }
  boost::asio::awaitable<Result<CorvaneUserResponse>> refresh(std::string refreshToken) override {
    refreshTokens.push_back(refreshToken);
    auto answer = std::make_shared<foundation::OneShot<Result<CorvaneUserResponse>>>();
    pending_.push_back(answer);
    co_return co_await answer->wait();
  }
  boost::asio::awaitable<Result<void>> signOut(std::string) override { co_return Result<void>{}; }

  // Answers the oldest refresh still waiting.
  void answer(Result<CorvaneUserResponse> result) {
    ASSERT_FALSE(pending_.empty()) << "no refresh is waiting";
    auto next = pending_.front();
    pending_.erase(pending_.begin());
    next->resume(std::move(result));
  }
  static Result<CorvaneUserResponse> withCredential(std::optional<CorvaneCredential> credential) {
    return CorvaneUserResponse{CorvaneUserProfile{}, std::move(credential)};
  }

  std::vector<std::string> refreshTokens;

 private:
  std::vector<std::shared_ptr<foundation::OneShot<Result<CorvaneUserResponse>>>> pending_;
};

class MacOSCorvaneCredentialBrokerTest : public ::testing::Test {
 protected:
  std::shared_ptr<MacOSCorvaneCredentialBroker> makeBroker(std::shared_ptr<platform::GenericPasswordKeychain> keychain) {
    auto store = std::make_shared<MacOSCorvaneCredentialStore>(std::move(keychain),
                                                               std::string(kCorvaneCredentialProductionAccount));
    return std::make_shared<MacOSCorvaneCredentialBroker>(io_.get_executor(), store, client_,
                                                          [this] { return now_.load(); });
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
  }
  // Runs the context until `done` holds; keychain calls finish on the broker's own thread meanwhile.
  void runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < limit) io_.run_one_for(10ms);
    ASSERT_TRUE(done()) << "the broker never got there";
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

  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io_.get_executor()};
  std::atomic<std::int64_t> now_ = kNow;
  std::shared_ptr<ScriptedRefreshClient> client_ = std::make_shared<ScriptedRefreshClient>();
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
    client_->refreshTokens.clear();
    ASSERT_TRUE(await(broker_->acceptCredential(testCase.credential)));
    auto token = start(broker_->currentAccessToken());
    if (testCase.refreshes) {
      runUntil([&] { return client_->refreshTokens.size() == 1; });
      client_->answer(ScriptedRefreshClient::withCredential(credentialExpiringAt("refreshed-access-token", kNow + 3'600)));
    }
    runUntil([&] { return token.wait_for(0s) == std::future_status::ready; });
    const auto answer = token.get();
    if (testCase.failure) {
      EXPECT_EQ(answer, std::unexpected(CorvaneAccessTokenFailure::credential(*testCase.failure)));
      EXPECT_EQ(await(broker_->usableCredential()), std::unexpected(*testCase.failure)) << "the credential stays cached";
    } else {
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->rawValue, testCase.refreshes ? "refreshed-access-token" : testCase.credential.accessToken);
    }
    EXPECT_EQ(client_->refreshTokens.size(), testCase.refreshes ? 1u : 0u);
  }
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ConcurrentCallersShareOneRefreshAndItsNewEpoch) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-access-token", kNow + 30))));
  std::vector<std::future<CorvaneAccessTokenProviding::AccessTokenResult>> tokens;
  for (int caller = 0; caller < 10; ++caller) tokens.push_back(start(broker_->currentAccessToken()));
  runUntil([&] { return !client_->refreshTokens.empty(); });
  io_.poll();
  client_->answer(ScriptedRefreshClient::withCredential(credentialExpiringAt("refreshed-access-token", kNow + 3'600)));
  for (auto& token : tokens) {
    runUntil([&] { return token.wait_for(0s) == std::future_status::ready; });
    EXPECT_EQ(token.get(), (CorvaneAccessToken{"refreshed-access-token", {2}}));
  }
  EXPECT_EQ(client_->refreshTokens, std::vector<std::string>{"refresh-token-0123456789"});
  // Saved as well: a new run finds the refreshed credential.
  EXPECT_EQ(await(makeBroker(keychain_)->currentAccessToken())->rawValue, "refreshed-access-token");
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ARefreshEndingAfterASignOutDoesNotSignTheOldAccountBackIn) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("old-account-token", kNow + 30))));
  const auto updates = await(broker_->accessTokenUpdates());
  auto waiting = start(broker_->currentAccessToken());
  runUntil([&] { return client_->refreshTokens.size() == 1; });

  ASSERT_TRUE(await(broker_->removeCredential()));
  client_->answer(ScriptedRefreshClient::withCredential(credentialExpiringAt("old-account-refreshed", kNow + 3'600)));
  runUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(waiting.get(),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));
  EXPECT_EQ(MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount)).loadCredential(),
            std::unexpected(CorvaneCredentialFailure::unavailable()));
  EXPECT_EQ(drain(updates), (std::vector<CorvaneAccessTokenUpdate>{
                                CorvaneAccessTokenUpdate::established({"old-account-token", {1}}),
                                CorvaneAccessTokenUpdate::cleared({2}, std::nullopt)}));

  // A new sign-in during a refresh wins the same way: its callers get the new account's token.
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-again-token", kNow + 30))));
  auto again = start(broker_->currentAccessToken());
  runUntil([&] { return client_->refreshTokens.size() == 2; });
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("new-account-token", kNow + 3'600))));
  client_->answer(ScriptedRefreshClient::withCredential(credentialExpiringAt("stale-refreshed-token", kNow + 3'600)));
  runUntil([&] { return again.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(again.get(), (CorvaneAccessToken{"new-account-token", {4}}));
}

TEST_F(MacOSCorvaneCredentialBrokerTest, ARefreshTheServiceRejectsAsInvalidDeletesTheCredential) {
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-access-token", kNow))));
  const auto updates = await(broker_->accessTokenUpdates());
  auto waiting = start(broker_->currentAccessToken());
  runUntil([&] { return client_->refreshTokens.size() == 1; });
  const CorvaneAPIErrorEvidence evidence{1002, "token expired"};
  const auto rejection = CorvaneClientFailure::apiRejected(CorvaneResource::refresh, evidence);
  client_->answer(std::unexpected(rejection));
  runUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(waiting.get(), std::unexpected(CorvaneAccessTokenFailure::credential(
                               CorvaneCredentialFailure::refreshFailed(rejection))));
  const auto invalidation = CorvaneCredentialInvalidation::fromEvidence(evidence);
  ASSERT_TRUE(invalidation);
  EXPECT_EQ(drain(updates), (std::vector<CorvaneAccessTokenUpdate>{
                                CorvaneAccessTokenUpdate::established({"expiring-access-token", {1}}),
                                CorvaneAccessTokenUpdate::cleared({2}, invalidation->reason)}));
  EXPECT_EQ(await(broker_->currentAccessToken()),
            std::unexpected(CorvaneAccessTokenFailure::credential(CorvaneCredentialFailure::unavailable())));

  // A refresh that fails in transport leaves the credential where it was.
  ASSERT_TRUE(await(broker_->acceptCredential(credentialExpiringAt("expiring-again-token", kNow))));
  auto again = start(broker_->currentAccessToken());
  runUntil([&] { return client_->refreshTokens.size() == 2; });
  client_->answer(std::unexpected(CorvaneClientFailure::transport(CorvaneResource::refresh, -1001)));
  runUntil([&] { return again.wait_for(0s) == std::future_status::ready; });
  EXPECT_EQ(MacOSCorvaneCredentialStore(keychain_, std::string(kCorvaneCredentialProductionAccount)).loadCredential()->accessToken,
            "expiring-again-token")
      << "not deleted";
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
