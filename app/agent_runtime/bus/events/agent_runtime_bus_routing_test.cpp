// Routing of the runtime's notifications and late answers, the turn lifecycle and what a lost stream
// or a new launch does to consumers, against the stand-in runtime over real pipes.
#include <gtest/gtest.h>

#include <limits>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;
using RoutedDelivery = AgentRuntimeDelivery;
using TurnEvidence = AgentRuntimeTurnLifecycleEvidence;
using RoutedListEvidence = AgentRuntimeConversationListChangeEvidence;

// "turn/started" or "turn/completed" of `turn` on thread-1, as the stand-in sends it.
std::string turnNotification(std::string_view method, std::string_view turn, std::string_view status) {
  return R"({"op": "notify", "method": ")" + std::string(method) +
         R"(", "params": {"threadId": "thread-1", "turn": {"id": ")" + std::string(turn) + R"(", "status": ")" +
         std::string(status) + R"("}}})";
}

RoutedDelivery routedNotification(std::string method, std::string_view params) {
  return RoutedDelivery::notification(std::move(method), jsonValue(params));
}

RoutedDelivery invalidLifecycle(std::string method, AgentRuntimeTurnLifecycleFailure failure) {
  return RoutedDelivery::routingFailure(AgentRuntimeRoutingFailure::invalidTurnLifecycle(std::move(method), std::move(failure)),
                                  false);
}

class AgentRuntimeBusRoutingTest : public testing::RunningBusFixture {
 protected:
  // Sends "config/read" on a runtime channel of its own; the scenario's rule for it acts first.
  void trigger() {
    const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
    const auto answer = await(bus_->executeCommand(AgentRuntimeMethod::configRead, jsonValue("{}"), responses->id(),
                                                   std::nullopt, deadlineIn(30s), std::nullopt));
    ASSERT_TRUE(answer) << answer.error().diagnosticCode();
    await(bus_->closeDeliveryChannel(responses->id(), std::nullopt));
  }

  // The next item, without the telemetry the bus stamps on turn notifications: these tests are about routing.
  RoutedDelivery received(const AgentRuntimeBus::Channel& channel) {
    auto item = nextDelivery(channel);
    if (!item || !*item) throw std::runtime_error("the channel ended");
    const auto* notification = std::get_if<RoutedDelivery::Notification>(&(*item)->payload());
    if (!notification || !notification->params || !notification->params->ifObject()) return std::move(**item);
    auto params = *notification->params;
    params.ifObject()->erase("corvaneTalvoTelemetry");
    return RoutedDelivery::notification(notification->method, std::move(params));
  }

  std::shared_ptr<AgentRuntimeBus::TurnLifecycleStream> observeTurns() {
    auto stream = std::make_shared<AgentRuntimeBus::TurnLifecycleStream>(foundation::StreamBuffering::newest(64));
    await(bus_->turnLifecycleChanges(stream, foundation::Uuid::random()));
    return stream;
  }

  std::vector<TurnEvidence> evidence(const std::shared_ptr<AgentRuntimeBus::TurnLifecycleStream>& stream,
                                 std::size_t count) {
    std::vector<TurnEvidence> seen;
    while (seen.size() < count) seen.push_back(*await(stream->next()));
    return seen;
  }

  std::size_t reportsOf(std::string_view operation) const {
    std::size_t count = 0;
    for (const auto& report : reports_->reports()) count += report.operation == operation ? 1 : 0;
    return count;
  }

  const ThreadID thread_ = ThreadID::initValidatingAppServerValue("thread-1").value();
  std::shared_ptr<MacOSImageGenerationReferenceAuthorizationStore> images_ =
      std::make_shared<MacOSImageGenerationReferenceAuthorizationStore>(home());
};

TEST_F(AgentRuntimeBusRoutingTest, NotificationsGoToTheThreadTheyNameOrElseToTheRuntime) {
  compose(R"({"rules": [{"on": "request", "method": "config/read", "do": [
    {"op": "notify", "method": "item/started", "params": {"threadId": ""}},
    {"op": "notify", "method": "item/started", "params": {"threadId": 7}},
    {"op": "notify", "method": "item/started"},
    {"op": "notify", "method": "skills/changed", "params": {"threadId": "thread-1"}},
    {"op": "notify", "method": "item/completed", "params": {"threadId": "thread-1", "n": 1}},
    {"op": "notify", "method": "item/completed", "params": {"threadId": "thread-2"}},
    {"op": "respond"}]}]})");
  start();
  const auto runtime = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  trigger();

  const std::vector<RoutedDelivery> runtimeItems = {
      RoutedDelivery::routingFailure(AgentRuntimeRoutingFailure::emptyThreadIdentifier("item/started"), false),
      routedNotification("item/started", R"({"threadId": 7})"),
      RoutedDelivery::notification("item/started", std::nullopt),
      routedNotification("skills/changed", R"({"threadId": "thread-1"})"),
  };
  for (const auto& expected : runtimeItems) EXPECT_EQ(received(runtime), expected);
  // Skills concern every consumer; the thread's channel sees nothing of the unnamed notifications.
  EXPECT_EQ(received(thread), routedNotification("skills/changed", R"({"threadId": "thread-1"})"));
  EXPECT_EQ(received(thread), routedNotification("item/completed", R"({"threadId": "thread-1", "n": 1})"));
  EXPECT_EQ(reportsOf("runtime_routing"), 1u) << "the empty thread identifier is reported once";
}

TEST_F(AgentRuntimeBusRoutingTest, TheTurnLifecycleSettlesTheRouteAndRefusesWhatDoesNotFit) {
  compose("{\"rules\": [{\"on\": \"request\", \"method\": \"config/read\", \"do\": [" +
              turnNotification("turn/started", "turn-A", "completed") + "," +
              turnNotification("turn/started", "turn-A", "inProgress") + "," +
              turnNotification("turn/started", "turn-A", "inProgress") + "," +
              turnNotification("turn/completed", "turn-B", "completed") + "," +
              turnNotification("turn/completed", "turn-A", "inProgress") + "," +
              turnNotification("turn/completed", "turn-A", "interrupted") + ", {\"op\": \"respond\"}]}]}",
          [this](AgentRuntimeBus::Dependencies& dependencies) {
            dependencies.imageGenerationReferenceAuthorizer = images_;
            dependencies.visionServiceSelection = ComputerVisionServiceSelection{"vision-default"};
          });
  const auto identity = start();
  const AgentRuntimeGeneration generation{identity.instanceID};
  const auto observer = observeTurns();
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  trigger();

  const auto turnA = AgentTurnID::initValidatingAppServerValue("turn-A").value();
  const auto turnB = AgentTurnID::initValidatingAppServerValue("turn-B").value();
  const std::string startedA = R"({"threadId": "thread-1", "turn": {"id": "turn-A", "status": "inProgress"}})";
  const std::vector<RoutedDelivery> items = {
      invalidLifecycle("turn/started", AgentRuntimeTurnLifecycleFailure::startedTurnNotInProgress("completed")),
      routedNotification("turn/started", startedA),
      routedNotification("turn/started", startedA),
      invalidLifecycle("turn/completed", AgentRuntimeTurnLifecycleFailure::completedTurnMismatch(turnA, turnB)),
      invalidLifecycle("turn/completed", AgentRuntimeTurnLifecycleFailure::completedTurnNotTerminal("inProgress")),
      routedNotification("turn/completed", R"({"threadId": "thread-1", "turn": {"id": "turn-A", "status": "interrupted"}})"),
  };
  for (const auto& expected : items) EXPECT_EQ(received(thread), expected);

  const AgentRuntimeTurnCompletion completion{generation, thread_, turnA, AgentRuntimeTurnTerminalStatus::interrupted, 1};
  EXPECT_EQ(evidence(observer, 4), (std::vector<TurnEvidence>{TurnEvidence::generationAvailable(generation),
                                                          TurnEvidence::turnStarted({generation, thread_, turnA, 0}),
                                                          TurnEvidence::turnStarted({generation, thread_, turnA, 0}),
                                                          TurnEvidence::turnCompleted(completion)}));
  const auto snapshot = await(bus_->turnLifecycleSnapshot(thread_));
  EXPECT_EQ(snapshot, (AgentRuntimeTurnLifecycleSnapshot{generation, std::nullopt, false, completion, 1}));
  const auto route = await(bus_->threadRouteSnapshot(thread_));
  EXPECT_FALSE(route.turn.activeTurnDeliveryLease);
  EXPECT_FALSE(route.turn.activeVisionServiceSelection);
  EXPECT_FALSE(images_->turnReferences(thread_, turnA)) << "the completed turn's images stay authorised";
  EXPECT_EQ(reportsOf("runtime_routing"), 3u);
}

TEST_F(AgentRuntimeBusRoutingTest, ACompletionWithoutARouteCountsOnceAndAnExhaustedRevisionRefusesIt) {
  compose("{\"rules\": [{\"on\": \"request\", \"method\": \"config/read\", \"times\": 1, \"do\": [" +
          turnNotification("turn/completed", "turn-A", "completed") + ", {\"op\": \"respond\"}]}," +
          "{\"on\": \"request\", \"method\": \"config/read\", \"times\": 1, \"do\": [" +
          turnNotification("turn/completed", "turn-B", "completed") + ", {\"op\": \"respond\"}]}]}");
  const auto identity = start();
  const AgentRuntimeGeneration generation{identity.instanceID};
  const auto observer = observeTurns();
  const auto turnA = AgentTurnID::initValidatingAppServerValue("turn-A").value();
  // No route: the completion is counted on a fresh one, which nothing keeps.
  trigger();
  EXPECT_EQ(evidence(observer, 2),
            (std::vector<TurnEvidence>{TurnEvidence::generationAvailable(generation),
                                       TurnEvidence::turnCompleted({generation, thread_, turnA,
                                                                    AgentRuntimeTurnTerminalStatus::completed, 1})}));
  EXPECT_EQ(await(testing::AgentRuntimeBusRouteAccess::threadRouteCount(bus_)), 0u);

  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  await(testing::AgentRuntimeBusRouteAccess::exhaustTurnLifecycleRevision(bus_, thread_));
  trigger();
  EXPECT_EQ(received(thread), invalidLifecycle("turn/completed",
                                               AgentRuntimeTurnLifecycleFailure::lifecycleRevisionExhausted(thread_)));
  EXPECT_EQ(await(bus_->turnLifecycleSnapshot(thread_)).lifecycleRevision, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(AgentRuntimeBusRoutingTest, AStartedTurnTakesItsPendingSelectionOrTheBusDefault) {
  compose("{\"rules\": [{\"on\": \"request\", \"method\": \"config/read\", \"do\": [" +
              turnNotification("turn/started", "turn-A", "inProgress") + ", {\"op\": \"respond\"}]}]}",
          [this](AgentRuntimeBus::Dependencies& dependencies) {
            dependencies.imageGenerationReferenceAuthorizer = images_;
            dependencies.visionServiceSelection = ComputerVisionServiceSelection{"vision-default"};
          });
  start();
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  const auto image = directory_.path() / "image.png";
  foundation::testing::writeTestFile(image, "png");
  ASSERT_TRUE(images_->stagePendingReferences(thread_, {image.string()}));
  trigger();
  received(thread);
  const auto route = await(bus_->threadRouteSnapshot(thread_));
  EXPECT_EQ(route.turn.activeTurnID, AgentTurnID::initValidatingAppServerValue("turn-A").value());
  EXPECT_TRUE(route.turn.activeTurnDeliveryLease);
  EXPECT_EQ(route.turn.activeVisionServiceSelection, ComputerVisionServiceSelection{"vision-default"});
  const auto references = images_->turnReferences(thread_, *route.turn.activeTurnID);
  ASSERT_TRUE(references) << "the started turn did not take the thread's pending images";
  EXPECT_EQ(references->size(), 1u);
}

TEST_F(AgentRuntimeBusRoutingTest, AStreamLostMidTurnEndsEveryChannelWithItsFailure) {
  compose("{\"rules\": [{\"on\": \"request\", \"method\": \"config/read\", \"do\": [" +
              turnNotification("turn/started", "turn-A", "inProgress") +
              R"(, {"op": "respond"}]}, {"on": "request", "method": "thread/read", "do": [{"op": "drop"}, {"op": "closeOutput"}]}]})");
  const auto identity = start();
  const AgentRuntimeGeneration generation{identity.instanceID};
  const auto updates = await(bus_->workAvailabilityUpdates());
  const auto observer = observeTurns();
  const auto runtime = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  trigger();
  received(thread);

  // A consumer waiting on the thread wakes with the stream's failure.
  auto waiting = launch(thread->next());
  const auto lost = await(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), runtime->id(), thread_,
                                               deadlineIn(30s), std::nullopt));
  ASSERT_FALSE(lost);
  EXPECT_TRUE(lost.error().requestMayHaveExecuted());
  const auto ended = collect(waiting);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind(), AgentRuntimeDeliveryChannelFailure::Case::transport);
  EXPECT_EQ(nextDelivery(runtime).error(), ended.error());
  const auto turnA = AgentTurnID::initValidatingAppServerValue("turn-A").value();
  EXPECT_EQ(evidence(observer, 3), (std::vector<TurnEvidence>{TurnEvidence::generationAvailable(generation),
                                                          TurnEvidence::turnStarted({generation, thread_, turnA, 0}),
                                                          TurnEvidence::generationUnavailable(generation)}));
  // A slow reader holds only the newest value.
  EXPECT_EQ(await(updates->next())->kind(), AgentRuntimeWorkAvailability::Case::starting);
  EXPECT_EQ(await(bus_->runtimeGeneration()), std::nullopt);
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread_)).isDroppable());
  EXPECT_EQ(reportsOf("runtime_transport"), 1u);
}

TEST_F(AgentRuntimeBusRoutingTest, ANewLaunchMidTurnEndsTheOldChannelsAndAnnouncesTheNewGeneration) {
  compose("{\"rules\": [{\"on\": \"request\", \"method\": \"config/read\", \"do\": [" +
          turnNotification("turn/started", "turn-A", "inProgress") + ", {\"op\": \"respond\"}]}]}");
  const AgentRuntimeGeneration first{start().instanceID};
  const auto turns = observeTurns();
  const auto lists = std::make_shared<AgentRuntimeBus::ConversationListChangeStream>(foundation::StreamBuffering::newest(64));
  await(bus_->conversationListChanges(lists, foundation::Uuid::random()));
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  trigger();
  received(thread);
  ASSERT_TRUE(await(bus_->threadRouteSnapshot(thread_)).turn.activeTurnID);

  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::starting())));
  const AgentRuntimeGeneration second{start().instanceID};
  ASSERT_NE(first, second);
  EXPECT_EQ(nextDelivery(thread).error().kind(), AgentRuntimeDeliveryChannelFailure::Case::runtimeStopped);
  const auto turnA = AgentTurnID::initValidatingAppServerValue("turn-A").value();
  EXPECT_EQ(evidence(turns, 4), (std::vector<TurnEvidence>{TurnEvidence::generationAvailable(first),
                                                       TurnEvidence::turnStarted({first, thread_, turnA, 0}),
                                                       TurnEvidence::generationUnavailable(first),
                                                       TurnEvidence::generationAvailable(second)}));
  std::vector<RoutedListEvidence> generations;
  while (generations.size() < 3) {
    auto item = *await(lists->next());
    if (item.kind() == RoutedListEvidence::Case::generationAvailable || item.kind() == RoutedListEvidence::Case::generationUnavailable) {
      generations.push_back(std::move(item));
    }
  }
  EXPECT_EQ(generations, (std::vector<RoutedListEvidence>{RoutedListEvidence::generationAvailable(first),
                                                    RoutedListEvidence::generationUnavailable(first),
                                                    RoutedListEvidence::generationAvailable(second)}));
  // The new launch knows nothing of the old turn, and takes consumers again.
  EXPECT_EQ(await(bus_->turnLifecycleSnapshot(thread_)), AgentRuntimeTurnLifecycleSnapshot::withoutRoute(second));
  EXPECT_TRUE(await(bus_->openScopedDeliveryChannel(AgentRuntimeDeliveryScope::thread(thread_))));
}

TEST_F(AgentRuntimeBusRoutingTest, AChannelThatStopsReadingIsDroppedAndItsThreadGivenBack) {
  compose(R"({"rules": [
    {"on": "request", "method": "config/read", "do": [
      {"op": "flood", "count": 20001, "bytes": 120, "method": "item/delta", "threadId": "thread-1"}, {"op": "respond"}]},
    {"on": "request", "method": "thread/unsubscribe", "do": [{"op": "respond", "result": {"status": "unsubscribed"}}]}]})");
  start();
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto unread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  ASSERT_TRUE(await(bus_->resumeThread(thread_, jsonValue("{}"), responses->id(), deadlineIn(30s))));
  EXPECT_EQ(standInReceivedCount("thread/unsubscribe"), 0) << "a thread with a consumer was given back";
  trigger();

  // The 20,001st item finds the channel full: it ends, and with it the thread's last use.
  ASSERT_TRUE(foundation::testing::eventually([&] { return standInReceivedCount("thread/unsubscribe") == 1; }));
  EXPECT_EQ(nextDelivery(unread).error().kind(), AgentRuntimeDeliveryChannelFailure::Case::overflow);
  ASSERT_TRUE(foundation::testing::eventually([&] { return await(bus_->threadRouteSnapshot(thread_)).isDroppable(); }));
}

TEST_F(AgentRuntimeBusRoutingTest, ALateAnswerWhoseChannelClosedReachesItsThread) {
  compose(R"({"rules": [
    {"on": "request", "method": "thread/read", "times": 1, "do": [{"op": "hold", "label": "slow"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "slow", "result": {"late": true}}]}]})");
  start();
  const auto asked = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto thread = openChannel(AgentRuntimeDeliveryScope::thread(thread_));
  auto slow = launch(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), asked->id(), thread_,
                                          deadlineIn(30s), std::nullopt));
  ASSERT_TRUE(standInReceived("thread/read"));
  advanceOnceSleeping(1, 30s);
  EXPECT_TRUE(collect(slow).error().requestMayHaveExecuted());
  await(bus_->closeDeliveryChannel(asked->id(), std::nullopt));
  ASSERT_FALSE(await(bus_->pendingCommandsSnapshot()).front().responseChannelID) << "the closed channel still answers";

  trigger();
  const auto late = received(thread);
  ASSERT_EQ(late.kind(), RoutedDelivery::Case::lateResponse);
  EXPECT_EQ(std::get<RoutedDelivery::LateResponse>(late.payload()).outcome,
            VadedLateResponseOutcome::result(jsonValue(R"({"late": true})")));
  EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty());
}

}  // namespace
}  // namespace wayfern
