// The queued turn start and the queued message against the stand-in runtime: counted on the thread
// while they are out and noted as user work by a media recovery of the thread; the start refused before
// sending when its params or the thread's service do not allow it, and reported when the request fails.
#include <gtest/gtest.h>

#include <functional>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;

class AgentRuntimeBusQueuedTurnStartTest : public testing::ThreadCommandFixture {
 protected:
  // The thread's turns run on the service of `record`; a fresh store reads it.
  void composeWithRecords(std::string_view scenario, std::string_view record = "\"corvane\"") {
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    foundation::testing::writeTestFile(recordDirectory() / "thread-1.json", record);
    records_ = ConversationModelServiceStore::create(io_.get_executor(), recordDirectory(), blocking_);
    compose(scenario, [&](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.conversationShares.conversationModelServices = records_;
    });
    start();
  }

  std::future<AgentRuntimeBus::CommandResult> launchQueuedStart(std::string_view params,
                                                                AgentRuntimeDeliveryChannelID channel) {
    return launch(bus_->startQueuedTurn(thread_, jsonValue(params), channel, deadlineIn(30s)));
  }

  std::filesystem::path recordDirectory() const { return directory_.path() / "conversation-model-services"; }
  std::shared_ptr<ConversationModelServiceStore> records_;
};

TEST_F(AgentRuntimeBusQueuedTurnStartTest, QueueRequestsAreCountedWhileOutAndNotedByARecovery) {
  const struct {
    const char* method;
    const char* sent;  // the params the runtime receives
    std::function<std::future<AgentRuntimeBus::CommandResult>(AgentRuntimeDeliveryChannelID)> launchRequest;
  } cases[] = {
      {"thread/queue/start", R"({"model":"nlm-5","threadId":"thread-1"})",
       [&](AgentRuntimeDeliveryChannelID channel) { return launchQueuedStart(R"({"model": "nlm-5"})", channel); }},
      {"thread/queue/add", R"({"clientUserMessageId":"m-1","input":[{"text":"later","type":"text"},)",
       [&](AgentRuntimeDeliveryChannelID channel) {
         return launch(bus_->addQueuedMessage(
             thread_, jsonValue(R"({"clientUserMessageId": "m-1", "input": [{"type": "text", "text": "later"}]})"),
             channel, deadlineIn(30s), std::nullopt));
       }},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.method);
    composeWithRecords(std::string(R"({"rules": [
      {"on": "request", "method": ")") + example.method + R"(", "do": [{"op": "hold", "label": "queued"}]},
      {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "queued", "result": {"turn": {"id": "q-1"}}}]}]})");
    const auto channel = openThreadChannel();
    const AgentRuntimeTurnCompletion failed{*await(bus_->runtimeGeneration()), thread_,
                                            AgentTurnID::initValidatingAppServerValue("turn-f").value(),
                                            AgentRuntimeTurnTerminalStatus::failed, 1};
    await(testing::AgentRuntimeBusRouteAccess::setMediaRecovery(bus_, thread_,
                                                                AgentMediaRecoveryReservation{.failed = failed}));

    auto sent = example.launchRequest(channel);
    ASSERT_TRUE(standInReceived(std::string(R"("method":")") + example.method + R"(","params":)" + example.sent));
    EXPECT_EQ(route().turn.incomingTurnRequests, 1);
    EXPECT_FALSE(route().mediaRecovery->userWorkArrived) << "nothing is noted before the runtime answered";
    ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, jsonValue("{}"), channel, std::nullopt,
                                           deadlineIn(30s), std::nullopt)));
    const auto answer = collect(sent);
    ASSERT_TRUE(answer) << answer.error().diagnosticCode();
    EXPECT_EQ(*answer, jsonValue(R"({"turn": {"id": "q-1"}})"));
    const auto after = route();
    EXPECT_EQ(after.turn.incomingTurnRequests, 0);
    EXPECT_TRUE(after.mediaRecovery->userWorkArrived) << "the recovery gives way to the user's queued work";
  }
}

TEST_F(AgentRuntimeBusQueuedTurnStartTest, RefusalsBeforeSendingTakeTheCountBackAndReportNothing) {
  struct Case {
    std::string name;
    std::string record;  // the thread's model-service record
    std::string params;
    AgentRuntimeBusFailure expected;
  };
  const std::vector<Case> cases{
      {"params naming the thread", "\"corvane\"", R"({"threadId": "thread-2"})",
       AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadQueueStart,
                                              AgentRuntimePayloadFailure::threadIdentifierMustBeHostOwned())},
      {"params that are no object", "\"corvane\"", "[]",
       AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::threadQueueStart,
                                              AgentRuntimePayloadFailure::expectedObject())},
      {"a thread whose turns used both services", "\"mixed\"", "{}",
       AgentRuntimeBusFailure::invalidPayload(
           AgentRuntimeMethod::turnStart,
           AgentRuntimePayloadFailure::modelService(ConversationModelServiceFailure::legacyServiceUnresolved))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    composeWithRecords("{}", c.record);
    const auto channel = openThreadChannel();
    auto refused = launchQueuedStart(c.params, channel);
    const auto answer = collect(refused);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().diagnosticCode(), c.expected.diagnosticCode());
    EXPECT_EQ(answer.error(), c.expected);
    EXPECT_EQ(route().turn.incomingTurnRequests, 0);
  }
  EXPECT_EQ(standInReceivedCount("thread/queue/start"), 0);
  EXPECT_TRUE(reports_->reports().empty());
}

TEST_F(AgentRuntimeBusQueuedTurnStartTest, AFailedStartIsReportedWithTheTextFieldsOfItsParams) {
  composeWithRecords(R"({"rules": [{"on": "request", "method": "thread/queue/start", "do": [
    {"op": "respond", "error": {"code": -32000, "message": "queue empty"}}]}]})");
  const auto channel = openThreadChannel();
  auto failed = launchQueuedStart(R"({"model": "nlm-5", "turnId": 7})", channel);
  const auto answer = collect(failed);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().diagnosticCode(), "serverError.-32000");
  EXPECT_EQ(route().turn.incomingTurnRequests, 0);
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_request");
  const std::map<std::string, std::string> context{
      {"method", "thread/queue/start"}, {"threadId", "thread-1"}, {"model", "nlm-5"}};
  EXPECT_EQ(reports[0].context, context) << "a number under \"turnId\" is left out";
}

}  // namespace
}  // namespace wayfern
