// Media-budget recovery against the stand-in runtime, scripted to refuse a turn for its media,
// compact the thread and take the continuation; the relay's recovery scopes are recorded in process
// (tests/agent_runtime/composed_media_recovery_test.cpp runs them over the real relay's control channel).
#include <gtest/gtest.h>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/media_recovery/agent_runtime_media_recovery.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/media_recovery_scenario.hpp"
#include "app/agent_runtime/bus/testing/recording_media_recovery_relay.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;
using testing::threadOneCompactionItemAction;
using testing::threadOneTurnAction;

class AgentRuntimeBusMediaRecoveryTest : public testing::ThreadCommandFixture {
 protected:
  void composeRecovering(const std::string& rules, std::string_view threadService = "corvane") {
    foundation::testing::writeTestFile(directory_.path() / "records" / "thread-1.json",
                                       "\"" + std::string(threadService) + "\"");
    compose(R"({"rules": [)" + rules + "]}", [this](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.accessTokenProvider = broker_;
      dependencies.conversationShares.conversationModelServices = records_;
      dependencies.mediaRecoveryRelay = relay_;
    });
    ASSERT_TRUE(await(broker_->acceptCredential({"access-token-one", std::nullopt, std::nullopt, std::nullopt})));
    start();
    channel_ = openThreadChannel();
  }

  void sendRefusedTurn() {
    const auto started = await(bus_->startTurn(thread_, jsonValue(R"({"input": [{"type": "text", "text": "look"}], "clientUserMessageId": "c-1"})"),
                                               AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel_,
                                               deadlineIn(30s)));
    ASSERT_TRUE(started) << started.error().diagnosticCode();
  }

  bool relayLogged(std::size_t count) {
    return foundation::testing::eventually([&] { return relay_->log().size() >= count; });
  }

  std::shared_ptr<MacOSCorvaneCredentialBroker> broker_ = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-recovery"),
      nullptr);
  std::shared_ptr<ConversationModelServiceStore> records_ =
      ConversationModelServiceStore::create(io_.get_executor(), directory_.path() / "records", blocking_);
  std::shared_ptr<testing::RecordingMediaRecoveryRelay> relay_ = std::make_shared<testing::RecordingMediaRecoveryRelay>(42);
  AgentRuntimeDeliveryChannelID channel_;
};

TEST_F(AgentRuntimeBusMediaRecoveryTest, ARefusedTurnIsCompactedAndContinuedOnce) {
  composeRecovering(testing::mediaRefusedTurnRule("turn-f") + "," + std::string(testing::kThreadOneIdleRules) + "," +
                    testing::compactionRule() + "," + testing::continuationRule());
  sendRefusedTurn();
  ASSERT_TRUE(relayLogged(2));
  EXPECT_EQ(relay_->log(), (std::vector<std::string>{"begin thread-1 turn-f", "end thread-1 turn-f 42"}));
  const std::vector<std::string> expected{"turn/start",       "thread/queue/list", "thread/read",
                                          "thread/compact/start", "thread/queue/list", "thread/read", "turn/start"};
  const auto received = standInRequestMethods();
  ASSERT_GE(received.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(received.end() - static_cast<std::ptrdiff_t>(expected.size()), received.end()), expected);
  EXPECT_TRUE(standInReceived(R"("method":"thread/compact/start","params":{"threadId":"thread-1"})"));
  // The continuation: the fixed text, marked with the relay's epoch as a decimal text.
  EXPECT_TRUE(standInReceived(R"("responsesapiClientMetadata":{"corvane_media_recovery_epoch":"42"})"));
  EXPECT_TRUE(standInReceived(
      R"({"text":"[Automatic context recovery] Continue the user's unfinished task from the installed summary. Use recorded tool results. Do not replay previous actions; verify any unknown outcome before proceeding. Reread saved originals only when their visual details are needed.","type":"text"})"));
  const auto after = routeOnce([](const auto& route) { return !route.mediaRecovery; });
  EXPECT_EQ(after.mediaContinuationTurnID, AgentTurnID::initValidatingAppServerValue("turn-k").value());
  EXPECT_FALSE(after.lateCompactCleanup);
}

TEST_F(AgentRuntimeBusMediaRecoveryTest, ARefusedTurnOfAVodiDUDThreadIsNotRecovered) {
  composeRecovering(testing::mediaRefusedTurnRule("turn-f") + "," + std::string(testing::kThreadOneIdleRules) + "," +
                        testing::compactionRule(),
                    "vodidud");
  sendRefusedTurn();
  const auto after = routeOnce([](const auto& route) { return route.turn.lastTurnCompletion.has_value(); });
  EXPECT_EQ(after.turn.lastTurnCompletion->turnID.rawValue(), "turn-f");
  EXPECT_FALSE(after.mediaRecovery);
  EXPECT_TRUE(relay_->log().empty());
  EXPECT_EQ(standInReceivedCount("thread/compact/start"), 0);
}

TEST_F(AgentRuntimeBusMediaRecoveryTest, AUserMessageDuringTheRecoveryMakesItGiveWay) {
  composeRecovering(testing::mediaRefusedTurnRule("turn-f") + R"(,
    {"on": "request", "method": "thread/queue/list", "times": 1, "do": [{"op": "hold", "label": "queue"}]},
    {"on": "request", "method": "turn/start", "do": [{"op": "release", "label": "queue", "result": {"data": []}}, {"op": "respond"}]},)" +
                    std::string(testing::kThreadOneIdleRules));
  sendRefusedTurn();
  ASSERT_TRUE(standInReceived("thread/queue/list"));
  EXPECT_TRUE(route().mediaRecovery) << "the recovery waits for the runtime's answer";
  // The user's next message goes out at once; the recovery then ends without touching the relay.
  const auto next = await(bus_->startTurn(thread_, jsonValue(R"({"input": [{"type": "text", "text": "again"}], "clientUserMessageId": "c-2"})"),
                                          AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel_, deadlineIn(30s)));
  ASSERT_TRUE(next) << next.error().diagnosticCode();
  routeOnce([](const auto& route) { return !route.mediaRecovery; });
  EXPECT_TRUE(relay_->log().empty());
  EXPECT_EQ(standInReceivedCount("thread/compact/start"), 0);
}

TEST_F(AgentRuntimeBusMediaRecoveryTest, AUserTurnRequestThatNeverEndsMakesTheRecoveryGiveUpAtItsLimit) {
  // The user's message comes while the runtime holds the recovery's queue check, and is never answered.
  composeRecovering(testing::mediaRefusedTurnRule("turn-f") + R"(,
    {"on": "request", "method": "thread/queue/list", "times": 1, "do": [{"op": "hold", "label": "queue"}]},
    {"on": "request", "method": "turn/start", "do": [{"op": "release", "label": "queue", "result": {"data": []}},
                                                      {"op": "hold", "label": "user"}]},)" +
                    std::string(testing::kThreadOneIdleRules));
  sendRefusedTurn();
  ASSERT_TRUE(standInReceived("thread/queue/list"));
  auto unanswered = launch(bus_->startTurn(thread_, jsonValue(R"({"input": [{"type": "text", "text": "again"}], "clientUserMessageId": "c-2"})"),
                                           AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel_,
                                           deadlineIn(1h)));
  // The recovery's idle check is answered; its quiescence wait then sleeps beside the user's request.
  ASSERT_TRUE(standInReceived("thread/read"));
  ASSERT_TRUE(foundation::testing::eventually([&] {
    const auto pending = await(bus_->pendingCommandsSnapshot());
    return pending.size() == 1 && pending.front().method == AgentRuntimeMethod::turnStart;
  }));
  EXPECT_EQ(route().turn.incomingTurnRequests, 1);
  advanceOnceSleeping(2, AgentRuntimeMediaRecovery::quiescenceLimit);

  EXPECT_FALSE(routeOnce([](const auto& route) { return !route.mediaRecovery; }).mediaRecovery);
  const auto reports = reports_->reports();
  const auto gaveUp = std::ranges::find_if(reports, [](const auto& report) { return report.operation == "media_recovery"; });
  ASSERT_NE(gaveUp, reports.end());
  EXPECT_EQ(gaveUp->code, "quiescenceTimedOut");
  EXPECT_EQ(gaveUp->context, (std::map<std::string, std::string>{{"threadId", "thread-1"}, {"turnId", "turn-f"}}));
  EXPECT_TRUE(relay_->log().empty());
  EXPECT_EQ(standInReceivedCount("thread/compact/start"), 0);
}

TEST_F(AgentRuntimeBusMediaRecoveryTest, ACompactionOutlivingItsWaitClosesTheRelayScopeWhenItCompletes) {
  composeRecovering(testing::mediaRefusedTurnRule("turn-f") + "," + std::string(testing::kThreadOneIdleRules) + R"(,
    {"on": "request", "method": "thread/compact/start", "do": [{"op": "respond", "result": {}},)" +
                    threadOneTurnAction("turn/started", "turn-c", "inProgress") + "," + threadOneCompactionItemAction("item/started", "turn-c") + R"(]},
    {"on": "request", "method": "config/read", "do": [)" + threadOneTurnAction("turn/completed", "turn-c", "completed") + "]}");
  sendRefusedTurn();
  ASSERT_TRUE(relayLogged(1));
  ASSERT_TRUE(standInReceived("thread/compact/start"));
  routeOnce([](const auto& route) { return route.mediaRecovery && route.mediaRecovery->compactTurnID; });
  advanceOnceSleeping(1, 300s);
  const auto waiting = routeOnce([](const auto& route) { return route.lateCompactCleanup.has_value(); });
  EXPECT_FALSE(waiting.mediaRecovery);
  EXPECT_EQ(waiting.lateCompactCleanup->turnID, AgentTurnID::initValidatingAppServerValue("turn-c").value());
  EXPECT_EQ(relay_->log().size(), 1u) << "the scope stays open while the compaction runs";

  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, jsonValue("{}"), channel_, std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(relayLogged(2));
  EXPECT_EQ(relay_->log()[1], "end thread-1 turn-f 42");
  EXPECT_FALSE(routeOnce([](const auto& route) { return !route.lateCompactCleanup; }).lateCompactCleanup);
  EXPECT_EQ(standInReceivedCount(R"("method":"turn/start")"), 1) << "no continuation without the compaction";
}

}  // namespace
}  // namespace wayfern
