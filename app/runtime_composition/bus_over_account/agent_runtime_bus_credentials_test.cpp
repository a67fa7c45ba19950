// Credential synchronisation against the stand-in runtime over real pipes, with the account's
// credential broker as the source of tokens.
#include <gtest/gtest.h>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kLogin = R"("method":"account/login/start")";

class AgentRuntimeBusCredentialsTest : public testing::RunningBusFixture {
 protected:
  void composeWithBroker(std::string_view scenario = "{}") {
    compose(scenario, [this](AgentRuntimeBus::Dependencies& dependencies) { dependencies.accessTokenProvider = broker_; });
  }

  CorvaneCredentialEpoch establish(std::string token) {
    return await(broker_->acceptCredential({std::move(token), std::nullopt, std::nullopt, std::nullopt})).value();
  }

  std::optional<AgentRuntimeSynchronizedCredential> synchronizedOnce(
      const std::function<bool(const std::optional<AgentRuntimeSynchronizedCredential>&)>& holds) {
    return foundation::testing::readUntil([&] { return await(bus_->synchronizedCredential()); }, holds,
                                          "the synchronised credential never reached the expected state");
  }

  AgentRuntimeSynchronizedCredential pushed(std::string_view token, std::uint64_t epoch) {
    return AgentRuntimeSynchronizedCredential::of(*await(bus_->runtimeGeneration()),
                                                  {std::string(token), CorvaneCredentialEpoch{epoch}});
  }

  int logins() const { return standInReceivedCount(kLogin); }

  // The keychain in memory; tokens that never expire need no account service.
  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-tests"),
      nullptr);
};

TEST_F(AgentRuntimeBusCredentialsTest, TheRuntimeFollowsTheAccountsTokens) {
  composeWithBroker();
  establish("Bearer first");
  start();
  ASSERT_TRUE(standInReceived(R"("method":"account/login/start","params":{"apiKey":"first","type":"apiKey"})"));
  synchronizedOnce([&](const auto& credential) { return credential == pushed("first", 1); });

  establish("second-token");
  ASSERT_TRUE(standInReceived(R"("params":{"apiKey":"second-token","type":"apiKey"})"));
  synchronizedOnce([&](const auto& credential) { return credential == pushed("second-token", 2); });

  ASSERT_TRUE(await(broker_->removeCredential()));
  ASSERT_TRUE(standInReceived(R"("method":"account/logout")"));
  synchronizedOnce([](const auto& credential) { return !credential.has_value(); });
}

TEST_F(AgentRuntimeBusCredentialsTest, APushIsSkippedForTheSameTokenAndRefusedForAnOlderOne) {
  composeWithBroker();
  start();
  ASSERT_TRUE(await(bus_->synchronizeAccessTokenCredential({"Bearer abc", {5}})));
  // Without "Bearer " it is the same token: nothing is sent again.
  ASSERT_TRUE(await(bus_->synchronizeAccessTokenCredential({"abc", {5}})));
  EXPECT_EQ(await(bus_->synchronizeAccessTokenCredential({"older", {3}})).error(),
            AgentRuntimeBusFailure::credentialSuperseded({3}, {5}));
  EXPECT_EQ(logins(), 1);
  EXPECT_EQ(await(bus_->synchronizedCredential()), pushed("abc", 5));
}

TEST_F(AgentRuntimeBusCredentialsTest, ConcurrentPushesShareTheFlightInFlight) {
  composeWithBroker(R"({"rules": [
    {"on": "request", "method": "account/login/start", "times": 1, "do": [{"op": "hold", "label": "login"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "login", "result": {}}]}]})");
  start();
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  // The same token twice shares one request; a newer one waits for it, then sends its own; an older
  // one waits, then finds itself overtaken.
  auto same = launch(bus_->synchronizeAccessTokenCredential({"t2", {2}}));
  auto again = launch(bus_->synchronizeAccessTokenCredential({"t2", {2}}));
  auto newer = launch(bus_->synchronizeAccessTokenCredential({"t3", {3}}));
  auto older = launch(bus_->synchronizeAccessTokenCredential({"t1", {1}}));
  ASSERT_TRUE(standInReceived(kLogin));
  ASSERT_TRUE(await(bus_->readConfig(responses->id(), deadlineIn(30s))));
  EXPECT_TRUE(collect(same));
  EXPECT_TRUE(collect(again));
  EXPECT_TRUE(collect(newer));
  const auto overtaken = collect(older);
  ASSERT_FALSE(overtaken);
  EXPECT_EQ(overtaken.error().kind(), AgentRuntimeBusFailure::Case::credentialSuperseded);
  EXPECT_EQ(logins(), 2);
  EXPECT_EQ(await(bus_->synchronizedCredential()), pushed("t3", 3));
}

TEST_F(AgentRuntimeBusCredentialsTest, ALoginPastItsDeadlineIsSentOnceMoreWhileTheTokenIsCurrent) {
  composeWithBroker(R"({"rules": [
    {"on": "request", "method": "account/login/start", "times": 1, "do": [{"op": "drop"}]}]})");
  establish("current-token");
  start();
  ASSERT_TRUE(standInReceived(kLogin));
  advanceOnceSleeping(1, 10s);
  synchronizedOnce([&](const auto& credential) { return credential == pushed("current-token", 1); });
  EXPECT_EQ(logins(), 2);
  // One report for the attempt that passed its deadline.
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, "deadlineExceededOutcomeUnknown");
  EXPECT_EQ(reports[0].context,
            (std::map<std::string, std::string>{{"method", "account/login/start"}, {"threadId", ""}}));
}

TEST_F(AgentRuntimeBusCredentialsTest, ARefusedLoginIsNotSentAgain) {
  composeWithBroker(R"({"rules": [{"on": "request", "method": "account/login/start", "do": [
    {"op": "respond", "error": {"code": -32000, "message": "refused"}}]}]})");
  start();
  const auto refused = await(bus_->synchronizeAccessTokenCredential({"token", {1}}));
  EXPECT_EQ(refused.error().diagnosticCode(), "serverError.-32000");
  EXPECT_EQ(logins(), 1);
  EXPECT_EQ(await(bus_->synchronizedCredential()), std::nullopt);
}

TEST_F(AgentRuntimeBusCredentialsTest, ASignOutOfAStoppedRuntimeNeedsNoRequest) {
  composeWithBroker();
  start();
  ASSERT_TRUE(await(bus_->synchronizeAccessTokenCredential({"token", {1}})));
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_TRUE(await(bus_->signOutRuntimeAccount()));
  EXPECT_EQ(await(bus_->synchronizedCredential()), std::nullopt);
  EXPECT_TRUE(standInNeverReceived(R"("method":"account/logout")"));
  EXPECT_EQ(await(bus_->synchronizeAccessTokenCredential({"token", {2}})).error(),
            AgentRuntimeBusFailure::runtimeUnavailable());
}

}  // namespace
}  // namespace wayfern
