#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Availability = AgentRuntimeWorkAvailability::Case;
using ChannelFailure = AgentRuntimeDeliveryChannelFailure::Case;

using testing::json;

class AgentRuntimeBusTest : public testing::RunningBusFixture {
 protected:
  AgentRuntimeBus::Channel open(AgentRuntimeDeliveryScope scope) { return openChannel(std::move(scope)); }

  AgentRuntimeDeliveryChannel::NextResult next(const AgentRuntimeBus::Channel& channel) { return nextDelivery(channel); }

  std::vector<Availability> drain(const std::shared_ptr<AgentRuntimeBus::WorkAvailabilityStream>& stream,
                                  std::size_t count) {
    std::vector<Availability> seen;
    while (seen.size() < count) seen.push_back(await(stream->next())->kind());
    return seen;
  }
};

TEST_F(AgentRuntimeBusTest, StartOpensTheBusAndStopClosesEverything) {
  compose();
  const auto updates = await(bus_->workAvailabilityUpdates());
  EXPECT_EQ(drain(updates, 1), std::vector{Availability::unavailable});
  EXPECT_EQ(await(bus_->openDeliveryChannel()).error(), AgentRuntimeBusFailure::runtimeUnavailable());

  // The stream keeps only the newest value: a consumer waiting when the start begins sees `starting`.
  auto whileStarting = launch(updates->next());
  const auto identity = start();
  EXPECT_EQ(collect(whileStarting)->kind(), Availability::starting);
  EXPECT_EQ(drain(updates, 1), std::vector{Availability::available});
  EXPECT_EQ(await(bus_->runtimeGeneration()), AgentRuntimeGeneration{identity.instanceID});

  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  const auto runtimeChannel = open(AgentRuntimeDeliveryScope::runtime());
  const auto threadChannel = open(AgentRuntimeDeliveryScope::thread(thread));
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread)).deliveryChannelIDs.contains(threadChannel->id()));

  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(drain(updates, 1), std::vector{Availability::unavailable});
  for (const auto& channel : {runtimeChannel, threadChannel}) {
    EXPECT_EQ(next(channel).error().kind(), ChannelFailure::runtimeStopped);
  }
  EXPECT_EQ(await(bus_->runtimeGeneration()), std::nullopt);
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread)).isDroppable());
  EXPECT_NE(::kill(identity.processIdentifier, 0), 0) << "the runtime process still runs";
}

TEST_F(AgentRuntimeBusTest, ClosingAThreadChannelReleasesItsRouteOnce) {
  compose();
  start();
  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  const auto channel = open(AgentRuntimeDeliveryScope::thread(thread));
  await(bus_->closeDeliveryChannel(channel->id(), AgentRuntimeDeliveryChannelFailure::subscriptionInvalidated()));
  await(bus_->closeDeliveryChannel(channel->id(), std::nullopt));
  EXPECT_EQ(next(channel).error().kind(), ChannelFailure::subscriptionInvalidated);
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread)).isDroppable());
}

TEST_F(AgentRuntimeBusTest, ACommandTravelsToTheRuntimeAndBack) {
  compose();
  start();
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  const auto params = json(R"({"path": "/tmp/a", "cwd": "x"})");
  const auto answer = await(bus_->executeCommand(AgentRuntimeMethod::configRead, params, channel->id(), std::nullopt,
                                                 deadlineIn(30s), std::nullopt));
  ASSERT_TRUE(answer) << answer.error().diagnosticCode();
  EXPECT_EQ(*answer, json(R"({"method": "config/read", "params": {"path": "/tmp/a", "cwd": "x"}})"));
  EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty());
}

TEST_F(AgentRuntimeBusTest, CommandsRefusedBeforeAnythingIsSent) {
  compose();
  start();
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  const auto closed = open(AgentRuntimeDeliveryScope::runtime());
  await(bus_->closeDeliveryChannel(closed->id(), std::nullopt));
  // Exactly at the limit once written: {"p":"…"} is 8 bytes around the text.
  const std::string atLimit(AgentRuntimeCommandPath::maximumCommandParamsByteCount - 8, 'x');
  const auto tooLarge = VadedJSONValue(foundation::JsonObject{{"p", VadedJSONValue(atLimit + "/")}});
  // One container more around a number than the runtime's reader takes.
  const auto readerDepth = MacOSVadedAppServerProcessConfiguration::Fields{}.maximumClientJSONDepth;
  VadedJSONValue tooDeep(1);
  for (std::int64_t level = 0; level <= readerDepth; ++level) tooDeep = VadedJSONValue(foundation::JsonArray{tooDeep});
  struct Case {
    std::string name;
    AgentRuntimeDeliveryChannelID channel;
    VadedJSONValue params;
    AgentRuntimeBusFailure expected;
  };
  const std::vector<Case> cases = {
      {"closed channel", closed->id(), json("{}"), AgentRuntimeBusFailure::deliveryChannelUnknown(closed->id())},
      // "/" is written as "\/": one character, two bytes over the limit.
      {"params over the limit", channel->id(), tooLarge,
       AgentRuntimeBusFailure::invalidPayload(
           AgentRuntimeMethod::configRead,
           AgentRuntimePayloadFailure::byteLimitExceeded(AgentRuntimeCommandPath::maximumCommandParamsByteCount,
                                                         AgentRuntimeCommandPath::maximumCommandParamsByteCount + 2))},
      {"params deeper than the reader's limit", channel->id(), VadedJSONValue(foundation::JsonObject{{"p", tooDeep}}),
       AgentRuntimeBusFailure::fromClientFailure(
           AgentRuntimeMethod::configRead,
           VadedClientFailure::protocolFailure(VadedProtocolFailure::maximumDepthExceeded(readerDepth)))},
  };
  for (const auto& c : cases) {
    const auto answer = await(bus_->executeCommand(AgentRuntimeMethod::configRead, c.params, c.channel, std::nullopt,
                                                   deadlineIn(30s), std::nullopt));
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.expected) << c.name;
  }
  EXPECT_TRUE(standInNeverReceived("config/read", 1)) << "a refused command reached the runtime";
}

TEST_F(AgentRuntimeBusTest, AnAnswerPastItsDeadlineComesBackAsALateResponse) {
  compose(R"({"rules": [
    {"on": "request", "method": "thread/read", "times": 1, "do": [{"op": "hold", "label": "slow"}]},
    {"on": "request", "method": "config/read", "do": [{"op": "release", "label": "slow", "result": {"late": true}}]}
  ]})");
  start();
  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  const auto runtimeChannel = open(AgentRuntimeDeliveryScope::runtime());

  auto slow = launch(bus_->sendCommand(AgentRuntimeMethod::threadRead, json(R"({"threadId": "thread-1"})"),
                                       runtimeChannel->id(), thread, deadlineIn(30s), std::nullopt));
  ASSERT_TRUE(standInReceived("thread/read"));
  advanceOnceSleeping(1, 30s);
  const auto failure = collect(slow);
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().diagnosticCode(), "deadlineExceededOutcomeUnknown");
  // Kept for its answer: the pending command holds the thread's route.
  ASSERT_EQ(await(bus_->pendingCommandsSnapshot()).size(), 1u);
  EXPECT_EQ(await(bus_->threadRouteSnapshot(thread)).pendingCommandOriginIDs.size(), 1u);
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_request");
  EXPECT_EQ(reports[0].context, (std::map<std::string, std::string>{{"method", "thread/read"}, {"threadId", "thread-1"}}));

  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, json("{}"), runtimeChannel->id(),
                                         std::nullopt, deadlineIn(30s), std::nullopt)));
  const auto late = next(runtimeChannel);
  ASSERT_TRUE(late && *late);
  const auto& response = std::get<AgentRuntimeDelivery::LateResponse>((*late)->payload());
  EXPECT_EQ(response.outcome, VadedLateResponseOutcome::result(json(R"({"late": true})")));
  EXPECT_TRUE(await(bus_->pendingCommandsSnapshot()).empty());
  EXPECT_TRUE(await(bus_->threadRouteSnapshot(thread)).isDroppable());
}

TEST_F(AgentRuntimeBusTest, RequestsThatMayHaveRunKeepTheirGateSlots) {
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [{"op": "hold"}]}]})");
  start();
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  std::vector<std::future<AgentRuntimeBus::CommandResult>> held;
  for (int i = 0; i < AgentRuntimeBus::maximumRequestsInFlight; ++i) {
    held.push_back(launch(bus_->executeCommand(AgentRuntimeMethod::threadRead, json("{}"), channel->id(), std::nullopt,
                                               deadlineIn(30s), std::nullopt)));
  }
  ASSERT_TRUE(standInReceived("thread/read", AgentRuntimeBus::maximumRequestsInFlight));
  advanceOnceSleeping(AgentRuntimeBus::maximumRequestsInFlight, 30s);
  for (auto& request : held) EXPECT_EQ(collect(request).error().diagnosticCode(), "deadlineExceededOutcomeUnknown");

  // Every slot is kept for a late answer: the next request waits in the gate and never leaves.
  auto waiting = launch(bus_->executeCommand(AgentRuntimeMethod::configRead, json("{}"), channel->id(), std::nullopt,
                                             deadlineIn(10s), std::nullopt));
  advanceOnceSleeping(1, 10s);
  EXPECT_EQ(collect(waiting).error(), AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::configRead, false));
  EXPECT_TRUE(standInNeverReceived("config/read", 1));

  // A stop frees them all, and a new launch takes requests again.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::starting())));
  start();
  const auto fresh = open(AgentRuntimeDeliveryScope::runtime());
  EXPECT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::configRead, json("{}"), fresh->id(), std::nullopt,
                                         deadlineIn(30s), std::nullopt)));
}

TEST_F(AgentRuntimeBusTest, ARuntimeThatDiesEndsItsGeneration) {
  compose();
  const auto identity = start();
  const auto updates = await(bus_->workAvailabilityUpdates());
  EXPECT_EQ(drain(updates, 1), std::vector{Availability::available});
  const auto channel = open(AgentRuntimeDeliveryScope::runtime());
  ASSERT_EQ(::kill(identity.processIdentifier, SIGKILL), 0);

  // The consumer learns what ended the stream.
  EXPECT_EQ(next(channel).error().kind(), ChannelFailure::transport);
  EXPECT_EQ(drain(updates, 1), std::vector{Availability::starting});
  EXPECT_EQ(await(bus_->runtimeGeneration()), std::nullopt);
  const auto reports = reports_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].operation, "runtime_transport");
  EXPECT_EQ(reports[0].code, "eventStreamTransportFailure");
}

TEST_F(AgentRuntimeBusTest, NotificationsReachTheirThreadInOrderAndUnknownServerRequestsAreRefused) {
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [
    {"op": "notify", "method": "item/started", "params": {"threadId": "thread-1", "n": 1}},
    {"op": "request", "id": "ask-1", "method": "item/other/requestApproval", "params": {"threadId": "thread-1"}},
    {"op": "notify", "method": "item/started", "params": {"threadId": "thread-2", "n": 2}},
    {"op": "notify", "method": "item/completed", "params": {"threadId": "thread-1", "n": 3}}]}]})");
  start();
  const auto thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  const auto channel = open(AgentRuntimeDeliveryScope::thread(thread));
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, json("{}"), channel->id(), thread,
                                         deadlineIn(30s), std::nullopt)));
  for (const auto& [method, n] : {std::pair{"item/started", 1}, std::pair{"item/completed", 3}}) {
    const auto item = next(channel);
    ASSERT_TRUE(item && *item);
    const auto& notification = std::get<AgentRuntimeDelivery::Notification>((*item)->payload());
    EXPECT_EQ(notification.method, method);
    EXPECT_EQ(notification.params->find("n")->ifInteger() ? *notification.params->find("n")->ifInteger() : -1, n);
  }
  EXPECT_TRUE(standInReceived(R"("error":{"code":-32601,"message":"Unsupported or invalid app-server request"})"));
}

}  // namespace
}  // namespace wayfern
