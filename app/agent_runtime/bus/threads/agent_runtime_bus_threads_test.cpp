// The thread commands and the thread subscription, against the stand-in runtime over real pipes.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/bus/threads/agent_runtime_thread_params.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_composite_dynamic_tool_dispatcher.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Method = AgentRuntimeMethod;
using Payload = AgentRuntimePayloadFailure;
using SubscriptionCase = AgentRuntimeThreadSubscriptionState::Case;

using testing::jsonValue;

ThreadID thread(std::string_view id) { return ThreadID::initValidatingAppServerValue(id).value(); }

// The stand-in answers every unsubscribe like this unless a test's rules come first.
constexpr std::string_view kUnsubscribed =
    R"({"on": "request", "method": "thread/unsubscribe", "do": [{"op": "respond", "result": {"status": "unsubscribed"}}]})";

class AgentRuntimeBusThreadsTest : public testing::RunningBusFixture {
 protected:
  void composeWithRules(const std::string& rules) {
    compose(R"({"rules": [)" + rules + "]}", [](AgentRuntimeBus::Dependencies& dependencies) {
      // Descriptions come with a dispatcher; one without members answers every call `unavailable`.
      dependencies.dynamicToolDispatcher = std::make_shared<AgentRuntimeCompositeDynamicToolDispatcher>(
          std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>>{});
      dependencies.dynamicToolSpecs = {jsonValue(R"({"name": "wait"})"), jsonValue(R"({"name": "image_gen"})")};
    });
    start();
    responses_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  AgentRuntimeThreadRouteState route(std::string_view id) { return await(bus_->threadRouteSnapshot(thread(id))); }

  // The route once `holds` is true of it; the runtime's answers reach the bus on their own time.
  AgentRuntimeThreadRouteState routeOnce(std::string_view id,
                                         const std::function<bool(const AgentRuntimeThreadRouteState&)>& holds) {
    return RunningBusFixture::routeOnce(thread(id), holds);
  }

  AgentRuntimeDeliveryChannelID responses() const { return responses_->id(); }

  AgentRuntimeBus::Channel responses_;
};

TEST_F(AgentRuntimeBusThreadsTest, AThreadStartCarriesTheHostOwnedPartsAndHoldsTheNewThread) {
  composeWithRules(R"({"on": "request", "method": "thread/start", "do": [
    {"op": "respond", "merge": {"thread": {"id": "thread-9"}}}]})");
  const auto receipt = await(bus_->startThread(jsonValue(R"({"cwd": "/work", "config": {"sandbox": "ro"}})"), responses(),
                                               deadlineIn(30s)));
  ASSERT_TRUE(receipt) << receipt.error().diagnosticCode();
  EXPECT_EQ(receipt->threadID, thread("thread-9"));
  // The stand-in echoes the params it received.
  const std::string key(modelServiceHeaderConfigKey);
  EXPECT_EQ(*receipt->response.find("params"), jsonValue(R"({"cwd": "/work", "developerInstructions": "Work carefully.",
    "config": {"sandbox": "ro", ")" + key + R"(": "corvane"},
    "dynamicTools": [{"name": "wait"}, {"name": "image_gen"}]})"));
  const auto held = route("thread-9");
  EXPECT_EQ(held.subscriptionState.kind(), SubscriptionCase::subscribed);
  EXPECT_EQ(held.adoptionLeaseCount, 1);
  EXPECT_TRUE(standInNeverReceived("thread/unsubscribe")) << "a thread held by its adoption lease was given back";
}

TEST_F(AgentRuntimeBusThreadsTest, ThreadStartParamsThatNameHostOwnedKeysAreRefusedBeforeSending) {
  composeWithRules("");
  const std::string key(modelServiceHeaderConfigKey);
  struct Case {
    std::string params;
    Payload failure;
  };
  const std::vector<Case> cases = {
      {R"({"threadId": "thread-1"})", Payload::threadIdentifierMustBeHostOwned()},
      {R"({"dynamicTools": []})", Payload::dynamicToolsMustBeHostOwned()},
      {R"({"baseInstructions": "x", "developerInstructions": "y"})", Payload::baseInstructionsMustBeHostOwned()},
      {R"({"developerInstructions": "y"})", Payload::developerInstructionsMustBeHostOwned()},
      {R"({"config": {")" + key + R"(": "vodidud"}})",
       Payload::modelService(ConversationModelServiceFailure::serviceConflict)},
      {"[]", Payload::expectedObject()},
  };
  for (const auto& c : cases) {
    const auto receipt = await(bus_->startThread(jsonValue(c.params), responses(), deadlineIn(30s)));
    ASSERT_FALSE(receipt) << c.params;
    EXPECT_EQ(receipt.error(), AgentRuntimeBusFailure::invalidPayload(Method::threadStart, c.failure)) << c.params;
  }
  EXPECT_TRUE(standInNeverReceived("thread/start"));
}

TEST_F(AgentRuntimeBusThreadsTest, AThreadStartAnsweredWithoutAThreadMayHaveRun) {
  composeWithRules(R"(
    {"on": "request", "method": "thread/start", "times": 1, "do": [{"op": "respond", "result": {"thread": {}}}]},
    {"on": "request", "method": "thread/start", "do": [{"op": "respond", "result": {"thread": {"id": ""}}}]})");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto receipt = await(bus_->startThread(jsonValue("{}"), responses(), deadlineIn(30s)));
    ASSERT_FALSE(receipt);
    // The runtime created a thread: a caller must not take the failure for a request that never ran.
    EXPECT_EQ(receipt.error(), AgentRuntimeBusFailure::unexpectedRequestFailure(Method::threadStart, true));
    EXPECT_TRUE(receipt.error().requestMayHaveExecuted());
  }
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& report : reports) {
    EXPECT_EQ(report.operation, "runtime_request");
    EXPECT_EQ(report.context, (std::map<std::string, std::string>{{"method", "thread/start"}, {"threadId", ""}}));
  }
}

TEST_F(AgentRuntimeBusThreadsTest, AResumedThreadIsGivenBackOnceItsLastChannelCloses) {
  composeWithRules(std::string(kUnsubscribed));
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(thread("thread-1")));
  const auto answer =
      await(bus_->resumeThread(thread("thread-1"), jsonValue(R"({"path": "/p"})"), responses(), deadlineIn(30s)));
  ASSERT_TRUE(answer) << answer.error().diagnosticCode();
  const std::string key(modelServiceHeaderConfigKey);
  EXPECT_EQ(*answer->find("params"), jsonValue(R"({"path": "/p", "threadId": "thread-1",
    "developerInstructions": "Work carefully.", "config": {")" + key + R"(": "corvane"}})"));
  EXPECT_EQ(route("thread-1").subscriptionState.kind(), SubscriptionCase::subscribed);
  EXPECT_TRUE(standInNeverReceived("thread/unsubscribe"));

  await(bus_->closeDeliveryChannel(channel->id(), std::nullopt));
  EXPECT_TRUE(standInReceived(R"("method":"thread/unsubscribe","params":{"threadId":"thread-1"})"));
  routeOnce("thread-1", [](const auto& state) { return state.isDroppable(); });
}

TEST_F(AgentRuntimeBusThreadsTest, AnUnsubscribeAnswerOfAnotherShapeKeepsTheSubscriptionAndSaysWhy) {
  composeWithRules(R"({"on": "request", "method": "thread/unsubscribe", "times": 1, "do": [
    {"op": "respond", "result": {"status": "gone"}}]}, )" + std::string(kUnsubscribed));
  ASSERT_TRUE(await(bus_->resumeThread(thread("thread-1"), jsonValue("{}"), responses(), deadlineIn(30s))));
  const auto failed = routeOnce("thread-1", [](const auto& state) { return state.unsubscribeFailure.has_value(); });
  EXPECT_EQ(failed.subscriptionState.kind(), SubscriptionCase::subscribed);
  EXPECT_EQ(failed.unsubscribeFailure, AgentRuntimeThreadUnsubscribeFailure::invalidResponse());

  // A consumer that comes later learns why, and leaving again gives the thread back.
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(thread("thread-1")));
  const auto replayed = nextDelivery(channel);
  ASSERT_TRUE(replayed && *replayed);
  EXPECT_EQ(**replayed, AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::threadUnsubscribeFailed(
                                                                 AgentRuntimeThreadUnsubscribeFailure::invalidResponse()),
                                                             true));
  await(bus_->closeDeliveryChannel(channel->id(), std::nullopt));
  routeOnce("thread-1", [](const auto& state) { return state.isDroppable(); });
  ASSERT_EQ(reports_->reports().size(), 1u);
  EXPECT_EQ(reports_->reports()[0].operation, "runtime_routing");
}

TEST_F(AgentRuntimeBusThreadsTest, AnUnsubscribePastItsDeadlineIsSettledByItsLateAnswer) {
  composeWithRules(R"(
    {"on": "request", "method": "thread/unsubscribe", "do": [{"op": "hold", "label": "unsubscribe"}]},
    {"on": "request", "method": "config/read", "do": [
      {"op": "release", "label": "unsubscribe", "result": {"status": "notLoaded"}}]})");
  ASSERT_TRUE(await(bus_->resumeThread(thread("thread-1"), jsonValue("{}"), responses(), deadlineIn(30s))));
  ASSERT_TRUE(standInReceived("thread/unsubscribe"));
  advanceOnceSleeping(1, 30s);
  const auto unknown = routeOnce("thread-1", [](const auto& state) {
    return state.subscriptionState.kind() == SubscriptionCase::outcomeUnknown;
  });
  EXPECT_EQ(unknown.unsubscribeFailure->requestFailure(),
            AgentRuntimeBusFailure::deadlineExceeded(Method::threadUnsubscribe, true));

  // Consumers that arrive while the outcome is unknown are told, then ended once the runtime confirms
  // that it no longer sends the thread's events.
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(thread("thread-1")));
  const auto replayed = nextDelivery(channel);
  ASSERT_TRUE(replayed && *replayed);
  EXPECT_EQ((*replayed)->kind(), AgentRuntimeDelivery::Case::routingFailure);
  // A resume meanwhile subscribes the thread again but keeps the failure until the answer comes.
  ASSERT_TRUE(await(bus_->resumeThread(thread("thread-1"), jsonValue("{}"), responses(), deadlineIn(30s))));
  const auto resumed = route("thread-1");
  EXPECT_EQ(resumed.subscriptionState.kind(), SubscriptionCase::subscribed);
  EXPECT_EQ(resumed.unsubscribeFailure, unknown.unsubscribeFailure);
  ASSERT_TRUE(await(bus_->readConfig(responses(), deadlineIn(30s))));
  EXPECT_EQ(nextDelivery(channel).error(), AgentRuntimeDeliveryChannelFailure::subscriptionInvalidated());
  routeOnce("thread-1", [](const auto& state) { return state.isDroppable(); });
  // The late answer gave its gate slot back: the slots are all free again.
  std::vector<std::future<AgentRuntimeBus::CommandResult>> reads;
  for (int i = 0; i < AgentRuntimeBus::maximumRequestsInFlight; ++i) {
    reads.push_back(launch(bus_->readConfig(responses(), deadlineIn(30s))));
  }
  for (auto& read : reads) EXPECT_TRUE(collect(read));
}

TEST_F(AgentRuntimeBusThreadsTest, SettingsAndRequirementsTravelWithTheBusOwnThread) {
  composeWithRules("");
  const auto updated = await(bus_->updateThreadSettings(thread("thread-1"), jsonValue(R"({"model": "m"})"), responses(),
                                                        deadlineIn(30s)));
  ASSERT_TRUE(updated);
  EXPECT_EQ(*updated, jsonValue(R"({"method": "thread/settings/update", "params": {"model": "m", "threadId": "thread-1"}})"));
  EXPECT_EQ(await(bus_->updateThreadSettings(thread("thread-1"), jsonValue(R"({"threadId": "thread-2"})"), responses(),
                                             deadlineIn(30s)))
                .error(),
            AgentRuntimeBusFailure::invalidPayload(Method::threadSettingsUpdate, Payload::threadIdentifierMustBeHostOwned()));
  const auto requirements = await(bus_->readConfigRequirements(responses(), deadlineIn(30s)));
  ASSERT_TRUE(requirements);
  EXPECT_EQ(*requirements->findString("method"), "configRequirements/read");
}

TEST_F(AgentRuntimeBusThreadsTest, AResumeAnswerTellsTheLedgerOfTheTurnInProgress) {
  composeWithRules(R"({"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result": {
    "thread": {"id": "thread-1", "status": {"type": "active"}},
    "initialTurnsPage": {"data": [{"id": "turn-1", "status": "completed"},
                                  {"id": "turn-2", "status": "inProgress", "items": [{"type": "agentMessage"}]}]}}}]})");
  ASSERT_TRUE(await(bus_->resumeThread(thread("thread-1"), jsonValue("{}"), responses(), deadlineIn(30s))));
  const auto generation = *await(bus_->runtimeGeneration());
  const auto resolution = await(bus_->turnSubmissionResolution(
      {generation, thread("thread-1"), AgentTurnID::initValidatingAppServerValue("turn-2").value()}));
  EXPECT_EQ(resolution, AgentRuntimeTurnSubmissionResolution::unavailable(
                            AgentRuntimeTurnSubmissionUnavailability::resumeSnapshotInitialUserMessageUnavailable));
}

}  // namespace
}  // namespace wayfern
