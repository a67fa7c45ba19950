#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::AgentRuntimeBusRouteAccess;

VadedJSONValue recoveryJson(std::string_view text) { return foundation::readJson(text).value(); }
AgentTurnID recoveryTurn(std::string_view text) { return AgentTurnID::initValidatingAppServerValue(text).value(); }

constexpr std::string_view kCompactionRefusal = R"({"rules": [{"on": "request", "method": "turn/steer", "do": [
  {"op": "respond", "error": {"code": -32600, "message": "not steerable",
   "data": {"vadedErrorInfo": {"activeTurnNotSteerable": {"turnKind": "KIND"}}}}}]}]})";

std::string refusalScenario(std::string_view kind) {
  std::string scenario(kCompactionRefusal);
  scenario.replace(scenario.find("KIND"), 4, kind);
  return scenario;
}

class AgentRuntimeBusTurnsDuringMediaRecoveryTest : public testing::ThreadCommandFixture {
 protected:
  void composeSharingStore(std::string_view scenario) {
    compose(scenario, [this](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.conversationShares.submissionProvenanceStore = store_;
    });
  }

  void recover(std::optional<AgentMediaRecoveryReservation> recovery) {
    await(AgentRuntimeBusRouteAccess::setMediaRecovery(bus_, thread_, std::move(recovery)));
  }

  // A recovery of a failed turn of the running launch.
  AgentMediaRecoveryReservation recovering(bool compactRunning = false,
                                           std::optional<AgentTurnID> compactTurnID = std::nullopt) {
    const AgentRuntimeTurnCompletion failed{*await(bus_->runtimeGeneration()), thread_, recoveryTurn("turn-f"),
                                            AgentRuntimeTurnTerminalStatus::failed, 1};
    return {.failed = failed, .compactRunning = compactRunning, .compactTurnID = std::move(compactTurnID)};
  }

  std::future<AgentRuntimeBus::CommandResult> launchTurnStart(AgentRuntimeDeliveryChannelID channel,
                                                              AgentRuntimeBus::Deadline deadline) {
    return launch(bus_->startTurn(thread_, recoveryJson(R"({"input": [], "clientUserMessageId": "c-1"})"),
                                  AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, channel, deadline));
  }

  AgentRuntimeBus::CommandResult steer(std::string_view params, AgentRuntimeDeliveryChannelID channel) {
    return await(bus_->steerTurn(thread_, recoveryJson(params), AgentSubmissionSourceSnapshot::none(), "bridge-7", channel,
                                 deadlineIn(30s)));
  }

  std::shared_ptr<AgentSubmissionProvenanceStore> store_ = std::make_shared<AgentSubmissionProvenanceStore>();
};

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, ATurnStartWaitsWhileTheCompactionRunsUntilItsDeadline) {
  compose();
  start();
  const auto channel = openThreadChannel();
  recover(recovering(true));
  auto waiting = launchTurnStart(channel, deadlineIn(120ms));
  for (int poll = 0; poll < 3; ++poll) advanceOnceSleeping(1, 50ms);
  EXPECT_EQ(collect(waiting).error(), AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::turnStart, false));
  EXPECT_EQ(route().turn.incomingTurnRequests, 0);
  EXPECT_TRUE(standInNeverReceived("turn/start", 1));
}

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, ARecoveryKeepsTheTurnRequestCountedUntilTheAnswer) {
  compose(R"({"rules": [
    {"on": "request", "method": "turn/start", "do": [{"op": "hold", "label": "turn"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "turn"}]}]})");
  start();
  const auto channel = openThreadChannel();
  // A recovery that neither compacts nor continues lets the turn go, but counts it while it is out.
  recover(recovering());
  auto sent = launchTurnStart(channel, deadlineIn(30s));
  ASSERT_TRUE(standInReceived("turn/start"));
  EXPECT_EQ(route().turn.incomingTurnRequests, 1);
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, recoveryJson("{}"), channel, std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(collect(sent));
  EXPECT_EQ(route().turn.incomingTurnRequests, 0);
}

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, ASteerAimedAtTheCompactionIsQueuedAsAFollowUp) {
  composeSharingStore(R"({"rules": [
    {"on": "request", "method": "thread/queue/add", "do": [{"op": "hold", "label": "queued"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "queued"}]}]})");
  start();
  const auto channel = openThreadChannel();
  recover(recovering(true, recoveryTurn("turn-c")));
  auto queued = launch(bus_->steerTurn(
      thread_, recoveryJson(R"({"input": [{"type": "text", "text": "also"}], "clientUserMessageId": "c-9",
                       "expectedTurnId": "turn-c", "extra": 1})"),
      AgentSubmissionSourceSnapshot::none(), "bridge-7", channel, deadlineIn(30s)));
  ASSERT_TRUE(standInReceived("thread/queue/add"));
  // The follow-up carries the message's provenance as the store judged it.
  const auto pending = await(bus_->pendingCommandsSnapshot());
  ASSERT_EQ(pending.size(), 1u);
  ASSERT_TRUE(pending[0].submissionOrigin);
  EXPECT_EQ(pending[0].submissionOrigin->kind, AgentSubmissionAttemptKind::queueAdd);
  EXPECT_EQ(pending[0].submissionOrigin->disposition, AgentSubmissionProvenanceIntentDisposition::eligible());
  EXPECT_EQ(route().turn.incomingTurnRequests, 2) << "the steer and its follow-up both count while it is out";

  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, recoveryJson("{}"), channel, std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  const auto answer = collect(queued);
  ASSERT_TRUE(answer) << answer.error().diagnosticCode();
  const auto& sent = *answer->find("params")->ifObject();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(*sent.at("threadId").ifString(), "thread-1");
  EXPECT_EQ(*sent.at("clientUserMessageId").ifString(), "c-9");
  EXPECT_EQ(sent.at("input").ifArray()->size(), 2u) << "the follow-up carries one submission-time block";
  EXPECT_TRUE(standInNeverReceived("turn/steer", 1));
  EXPECT_EQ(route().turn.incomingTurnRequests, 0);
  const auto record = store_->record({thread_, *AgentSubmissionClientUserMessageID::make("c-9")});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->firstBridgeRequestID, "bridge-7");
}

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, ACompactionRefusalIsQueuedOnlyDuringARecovery) {
  struct Case {
    std::string name;
    std::string turnKind;
    bool recovering;
    bool queued;
  };
  for (const auto& c : std::vector<Case>{{"compaction during a recovery", "compact", true, true},
                                         {"compaction without a recovery", "compact", false, false},
                                         {"another turn kind", "review", true, false}}) {
    SCOPED_TRACE(c.name);
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    composeSharingStore(refusalScenario(c.turnKind));
    start();
    const auto channel = openThreadChannel();
    if (c.recovering) recover(recovering());
    const auto answer = steer(R"({"input": [], "clientUserMessageId": "c-3", "expectedTurnId": "turn-1"})", channel);
    if (c.queued) {
      ASSERT_TRUE(answer) << answer.error().diagnosticCode();
      EXPECT_EQ(*answer->findString("method"), "thread/queue/add");
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().diagnosticCode(), "serverError.-32600");
    }
  }
}

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, AFollowUpOfAFullStoreIsSentWithoutEligibleProvenance) {
  store_ = std::make_shared<AgentSubmissionProvenanceStore>(1);
  composeSharingStore(R"({"rules": [{"on": "request", "method": "thread/queue/add", "do": [{"op": "hold"}]}]})");
  start();
  const auto channel = openThreadChannel();
  recover(recovering(false, recoveryTurn("turn-c")));
  // The one place holds a message of the same, routed, thread: nothing can be evicted.
  store_->recordAttempt({{thread_, *AgentSubmissionClientUserMessageID::make("earlier")}, "bridge-1",
                         AgentSubmissionAttemptKind::directTurn, AgentSubmissionSourceSnapshot::none()});
  auto queued = launch(bus_->steerTurn(thread_, recoveryJson(R"({"input": [], "clientUserMessageId": "c-4", "expectedTurnId": "turn-c"})"),
                                       AgentSubmissionSourceSnapshot::none(), "bridge-8", channel, deadlineIn(30s)));
  ASSERT_TRUE(standInReceived("thread/queue/add"));
  const auto pending = await(bus_->pendingCommandsSnapshot());
  ASSERT_EQ(pending.size(), 1u);
  ASSERT_TRUE(pending[0].submissionOrigin);
  EXPECT_EQ(pending[0].submissionOrigin->disposition,
            AgentSubmissionProvenanceIntentDisposition::unavailable(
                AgentSubmissionProvenanceIntentUnavailability::shadowCapacityExceeded));
  advanceOnceSleeping(1, 30s);
  EXPECT_EQ(collect(queued).error().diagnosticCode(), "deadlineExceededOutcomeUnknown");
}

TEST_F(AgentRuntimeBusTurnsDuringMediaRecoveryTest, AFollowUpOfAThreadWhoseTurnsUsedBothServicesIsRefusedBeforeSending) {
  const auto records = directory_.path() / "conversation-model-services";
  foundation::testing::writeTestFile(records / "thread-1.json", "\"mixed\"");
  compose("{}", [&](AgentRuntimeBus::Dependencies& dependencies) {
    dependencies.conversationShares.conversationModelServices = ConversationModelServiceStore::create(io_.get_executor(), records, blocking_);
  });
  start();
  const auto channel = openThreadChannel();
  recover(recovering(true, recoveryTurn("turn-c")));
  const auto answer =
      steer(R"({"input": [], "clientUserMessageId": "c-5", "expectedTurnId": "turn-c"})", channel);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), AgentRuntimeBusFailure::invalidPayload(
                                AgentRuntimeMethod::turnStart,
                                AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::legacyServiceUnresolved)));
  EXPECT_EQ(route().turn.incomingTurnRequests, 0);
  // A request sent after the refusal arrives first: nothing was sent before it.
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, recoveryJson("{}"), channel, std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
  EXPECT_EQ(standInReceivedCount("thread/queue/add"), 0);
  EXPECT_EQ(standInReceivedCount("turn/steer"), 0);
}

}  // namespace
}  // namespace wayfern
