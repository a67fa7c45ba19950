// The supervisor keeps the relay's credential in step with the runtime's own sign-in; the runtime is
// the stand-in over real pipes, the relay's control an in-process record (its channel is not built).
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

VadedEncodedParams supervisorRelayEncoded(const VadedJSONValue& params) {
  return VadedEncodedParams::encode(params, MacOSVadedAppServerProcessConfiguration::Fields{}.maximumClientJSONDepth).value();
}

// Records each control command; the commands named in `refused` fail.
class RecordingRelayControl final : public ResponsesRelayCredentialControl {
 public:
  std::vector<std::string> refused;
  // When set, a prepare waits for it (or for its caller's cancellation) once recorded.
  std::shared_ptr<foundation::OneShot<bool>> preparing;

  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

  boost::asio::awaitable<Result<CorvaneCredentialEpoch>> prepareCorvaneCredential(std::string apiKey) override {
    if (!record("prepare " + apiKey)) co_return std::unexpected(ResponsesRelayControlFailure{"prepare refused"});
    if (preparing) co_await preparing->wait();
    co_return CorvaneCredentialEpoch{7};
  }
  boost::asio::awaitable<Result<void>> commitCorvaneCredential(CorvaneCredentialEpoch epoch) override {
    if (!record("commit " + std::to_string(epoch.rawValue))) co_return std::unexpected(ResponsesRelayControlFailure{"commit refused"});
    co_return Result<void>();
  }
  boost::asio::awaitable<Result<void>> clearCorvaneCredential() override {
    if (!record("clear")) co_return std::unexpected(ResponsesRelayControlFailure{"clear refused"});
    co_return Result<void>();
  }
  boost::asio::awaitable<Result<void>> sendControlCommand(std::string command, CorvaneCredentialEpoch epoch,
                                                          std::optional<std::string> apiKey) override {
    if (!record(command + " " + std::to_string(epoch.rawValue) + (apiKey ? " " + *apiKey : ""))) {
      co_return std::unexpected(ResponsesRelayControlFailure{command + " refused"});
    }
    co_return Result<void>();
  }

 private:
  // Whether the command is carried out.
  bool record(std::string entry) {
    std::lock_guard lock(mutex_);
    const auto word = entry.substr(0, entry.find(' '));
    log_.push_back(std::move(entry));
    return std::ranges::find(refused, word) == refused.end();
  }

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

class AgentRuntimeSupervisorRelayTest : public testing::RunningBusFixture {};

TEST_F(AgentRuntimeSupervisorRelayTest, TheRelayCredentialFollowsTheRuntimesSignInAndSignOut) {
  // The runtime refuses the first two sign-ins and the first sign-out, then accepts them.
  compose(R"({"rules": [
    {"on": "request", "method": "account/login/start", "times": 2, "do": [{"op": "respond", "error": {"code": -32000, "message": "refused"}}]},
    {"on": "request", "method": "account/logout", "times": 1, "do": [{"op": "respond", "error": {"code": -32000, "message": "refused"}}]}
  ]})");
  start();
  using ClientFailure = VadedClientFailure;
  const auto apiKeySignIn = testing::json(R"({"type": "apiKey", "apiKey": "sk-1"})");
  struct Case {
    std::string name;
    AgentRuntimeMethod method;
    VadedJSONValue params;
    std::vector<std::string> refused;
    bool withRelay;
    std::vector<std::string> expectedLog;
    // Nothing: the request succeeds; else the failure's case and, for relay failures, code and flag.
    std::optional<ClientFailure::Case> failure;
    std::string relayCode = {};
    bool accountRequestMayHaveExecuted = false;
  };
  const std::vector<Case> cases = {
      {"a refused sign-in aborts the prepared key", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {}, true,
       {"prepare sk-1", "abortCorvane 7"}, ClientFailure::Case::serverError},
      {"a refused abort leaves the relay unknown", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {"abortCorvane"}, true,
       {"prepare sk-1", "abortCorvane 7"}, ClientFailure::Case::relayControlFailed, "rotationAbortUnknown", false},
      {"an accepted sign-in commits the key", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {}, true,
       {"prepare sk-1", "commit 7"}, std::nullopt},
      {"a relay that refuses the key stops the sign-in", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {"prepare"}, true,
       {"prepare sk-1"}, ClientFailure::Case::relayControlFailed, "prepare refused", false},
      {"a refused commit follows a sign-in that happened", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {"commit"}, true,
       {"prepare sk-1", "commit 7"}, ClientFailure::Case::relayControlFailed, "commit refused", true},
      {"another kind of sign-in is only forwarded", AgentRuntimeMethod::accountLoginStart,
       testing::json(R"({"type": "vodidud", "apiKey": "sk-1"})"), {}, true, {}, std::nullopt},
      {"a key that is no text is only forwarded", AgentRuntimeMethod::accountLoginStart,
       testing::json(R"({"type": "apiKey", "apiKey": 5})"), {}, true, {}, std::nullopt},
      {"without a relay a sign-in is only forwarded", AgentRuntimeMethod::accountLoginStart, apiKeySignIn, {}, false, {},
       std::nullopt},
      {"a refused sign-out clears nothing", AgentRuntimeMethod::accountLogout, testing::json("{}"), {}, true, {},
       ClientFailure::Case::serverError},
      {"a sign-out clears the relay's key", AgentRuntimeMethod::accountLogout, testing::json("{}"), {}, true, {"clear"}, std::nullopt},
      {"a refused clear follows a sign-out that happened", AgentRuntimeMethod::accountLogout, testing::json("{}"), {"clear"}, true,
       {"clear"}, ClientFailure::Case::relayControlFailed, "clear refused", true},
  };
  for (const auto& c : cases) {
    auto control = std::make_shared<RecordingRelayControl>();
    control->refused = c.refused;
    const AgentRuntimeSupervisor supervisor(process_, c.withRelay ? control : nullptr);
    const auto answer = await(supervisor.request(c.method, c.params, supervisorRelayEncoded(c.params),
                                                 VadedRequestOriginID{foundation::Uuid::random()}));
    EXPECT_EQ(control->log(), c.expectedLog) << c.name;
    if (!c.failure) {
      EXPECT_TRUE(answer) << c.name << ": " << answer.error().plainText();
      continue;
    }
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().kind(), *c.failure) << c.name << ": " << answer.error().plainText();
    if (*c.failure == ClientFailure::Case::relayControlFailed) {
      EXPECT_EQ(answer.error(), ClientFailure::relayControlFailed(c.relayCode, c.accountRequestMayHaveExecuted)) << c.name;
    }
  }
  // Six requests carried the key to the runtime; the one the relay refused to prepare never left.
  EXPECT_TRUE(standInReceived(R"("apiKey":"sk-1")", 6));
  EXPECT_TRUE(standInNeverReceived(R"("apiKey":"sk-1")", 7));
}

TEST_F(AgentRuntimeSupervisorRelayTest, AStoppedRuntimeRefusesAfterTheKeyWasPrepared) {
  compose();
  auto control = std::make_shared<RecordingRelayControl>();
  const AgentRuntimeSupervisor supervisor(process_, control);
  const auto signIn = testing::json(R"({"type": "apiKey", "apiKey": "sk-2"})");
  const auto answer = await(supervisor.request(AgentRuntimeMethod::accountLoginStart, signIn,
                                               supervisorRelayEncoded(signIn),
                                               VadedRequestOriginID{foundation::Uuid::random()}));
  EXPECT_EQ(answer.error(), VadedClientFailure::notConnected());
  EXPECT_EQ(control->log(), std::vector<std::string>{"prepare sk-2"}) << "the prepared key stays for the next rotation";
}

// The runtime answered and the relay then refused its step: the request may have run, but its answer
// was taken already, so no late answer will come for the bus to wait for.
TEST_F(AgentRuntimeSupervisorRelayTest, ARelayStepRefusedAfterTheRuntimesAnswerKeepsNoPendingCommand) {
  auto control = std::make_shared<RecordingRelayControl>();
  control->refused = {"commit", "clear"};
  relayControl_ = control;
  compose();
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  struct Case {
    std::string name;
    AgentRuntimeMethod method;
    std::string params;
    std::string relayCode;
  };
  const std::vector<Case> cases = {
      {"a refused commit", AgentRuntimeMethod::accountLoginStart, R"({"type": "apiKey", "apiKey": "sk-3"})",
       "commit refused"},
      {"a refused clear", AgentRuntimeMethod::accountLogout, "{}", "clear refused"},
  };
  for (const auto& c : cases) {
    const auto answer = await(bus_->executeCommand(c.method, testing::json(c.params), channel->id(), std::nullopt,
                                                   deadlineIn(30s), std::nullopt));
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(),
              AgentRuntimeBusFailure::transport(c.method, VadedClientFailure::relayControlFailed(c.relayCode, true), true))
        << c.name;
    EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty()) << c.name << " kept its pending command and gate slot";
  }
}

// Cancelled while the relay prepares the key, the sign-in throws before anything reached the runtime:
// nothing is pending and the slot is free again.
TEST_F(AgentRuntimeSupervisorRelayTest, ACommandCancelledWhileTheRelayPreparesKeepsNoPendingCommand) {
  auto control = std::make_shared<RecordingRelayControl>();
  control->preparing = std::make_shared<foundation::OneShot<bool>>();
  relayControl_ = control;
  compose();
  start();
  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  boost::asio::cancellation_signal cancel;
  auto signIn = launch(bus_->executeCommand(AgentRuntimeMethod::accountLoginStart,
                                            testing::json(R"({"type": "apiKey", "apiKey": "sk-4"})"), channel->id(),
                                            std::nullopt, deadlineIn(30s), std::nullopt),
                       cancel.slot());
  ASSERT_TRUE(foundation::testing::eventually([&] { return !control->log().empty(); }));
  ASSERT_EQ(control->log(), std::vector<std::string>{"prepare sk-4"});
  boost::asio::post(io_, [&cancel] { cancel.emit(boost::asio::cancellation_type::terminal); });
  EXPECT_FALSE(collect(signIn));
  EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty()) << "the cancelled sign-in kept its pending command";
  EXPECT_EQ(standInReceivedCount("sk-4"), 0) << "the sign-in reached the runtime";
}

}  // namespace
}  // namespace wayfern
