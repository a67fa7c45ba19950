// Dynamic tool calls end to end: the stand-in runtime sends "item/tool/call" over the real pipes and
// records the replies the bus sends back.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/bus/testing/scripted_tool_provider.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// A tool call of turn_1 on thr_1 as the stand-in's action: {"op": "request", ...}.
std::string toolCall(int id, std::string_view tool, std::string_view callID, std::string_view turn = "turn_1") {
  return R"({"op": "request", "id": )" + std::to_string(id) +
         R"(, "method": "item/tool/call", "params": {"threadId": "thr_1", "turnId": ")" + std::string(turn) +
         R"(", "callId": ")" + std::string(callID) + R"(", "namespace": null, "tool": ")" + std::string(tool) +
         R"(", "arguments": {"n": )" + std::to_string(id) + "}}}";
}

class AgentRuntimeBusDynamicToolsTest : public testing::RunningBusFixture {
 protected:
  void SetUp() override {
    provider_ = std::make_shared<testing::ScriptedToolProvider>(clock_);
    toolDispatcher_ = provider_;
    toolSpecs_ = {testing::json(R"({"type": "function", "name": "echo"})")};
  }

  AgentRuntimeBus::Channel open(AgentRuntimeDeliveryScope scope) { return await(bus_->openScopedDeliveryChannel(std::move(scope))).value(); }

  void send(AgentRuntimeMethod method, const AgentRuntimeBus::Channel& channel) {
    ASSERT_TRUE(await(bus_->executeCommand(method, testing::json("{}"), channel->id(), std::nullopt, deadlineIn(30s), std::nullopt)));
  }

  // Waits until the bus holds exactly `count` calls in flight.
  bool inFlightBecomes(std::size_t count) {
    // The stand-in's events arrive over the pipe.
    return foundation::testing::eventually([&] { return await(bus_->inFlightDynamicToolCalls()).size() == count; });
  }

  std::vector<AgentRuntimeErrorReport> reportsOf(std::string_view operation) const {
    std::vector<AgentRuntimeErrorReport> found;
    for (auto& report : reports_->reports()) {
      if (report.operation == operation) found.push_back(report);
    }
    return found;
  }

  std::shared_ptr<testing::ScriptedToolProvider> provider_;
};

TEST_F(AgentRuntimeBusDynamicToolsTest, CallsAreAnsweredOnceAndTakenBackWhenResolvedOrTheirTurnEnds) {
  compose(R"({"rules": [
    {"on": "request", "method": "thread/read", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}},
      )" + toolCall(101, "echo", "c1") + "," + toolCall(102, "paint", "c2") + "," + toolCall(103, "wait", "c3") + "," +
          toolCall(104, "echo", "c4", "turn_0") + "," + toolCall(105, "broken", "c5") + "," +
          toolCall(106, "crash", "c6") + "," + toolCall(103, "echo", "c3-again") + "," + toolCall(107, "wait", "c7") +
          R"(]},
    {"on": "request", "method": "config/read", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_2", "requestId": 107}},
      {"op": "notify", "method": "serverRequest/resolved", "params": {"threadId": "thr_1", "requestId": 107}},
      {"op": "notify", "method": "turn/completed", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "completed"}}}
    ]}
  ]})");
  start();
  const auto runtimeChannel = open(AgentRuntimeDeliveryScope::runtime());
  const auto threadChannel = open(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_1").value()));

  send(AgentRuntimeMethod::threadRead, runtimeChannel);
  // One reply each: the result, the unknown tool, the call of another turn, the failed tool, the provider's failure.
  for (std::string_view reply : {
           R"({"id":101,"result":{"contentItems":[{"text":"{\"n\":101}","type":"inputText"}],"success":true}})",
           R"({"error":{"code":-32601,"data":{"failure":"unavailable"},"message":"Dynamic tool unavailable"},"id":102})",
           R"({"error":{"code":-32602,"data":{"failure":"turnNotActive"},"message":"Invalid dynamic tool call"},"id":104})",
           R"("id":105,"result":{"contentItems":[{"text":"disk full","type":"inputText"},{"imageUrl")",
           R"({"error":{"code":-32603,"data":{"failure":"internalFailure"},"message":"Dynamic tool execution failed"},"id":106})"}) {
    EXPECT_TRUE(standInReceived(reply)) << reply;
  }
  ASSERT_TRUE(inFlightBecomes(2));  // 103 and 107 wait; the second 103 was refused

  // The reused id reaches the runtime-scope consumers as a routing failure and gets no reply.
  const auto refused = await(runtimeChannel->next());
  ASSERT_TRUE(refused && *refused);
  EXPECT_EQ(std::get<AgentRuntimeDelivery::RoutingFailure>((*refused)->payload()).failure,
            AgentRuntimeRoutingFailure::duplicateServerRequestID(VadedRequestID::integer(103)));
  EXPECT_TRUE(standInNeverReceived(R"("id":103)")) << "a refused duplicate was answered";

  // "serverRequest/resolved" of another thread leaves 107 running; of its own thread takes it back;
  // the end of turn_1 takes back 103.
  send(AgentRuntimeMethod::configRead, runtimeChannel);
  ASSERT_TRUE(inFlightBecomes(0));
  const auto mismatch = await(runtimeChannel->next());
  ASSERT_TRUE(mismatch && *mismatch);
  EXPECT_EQ(std::get<AgentRuntimeDelivery::RoutingFailure>((*mismatch)->payload()).failure,
            AgentRuntimeRoutingFailure::serverRequestResolvedThreadMismatch(
                VadedRequestID::integer(107), ThreadID::initValidatingAppServerValue("thr_1").value(),
                ThreadID::initValidatingAppServerValue("thr_2").value()));
  clock_.advance(2h);
  const auto log = provider_->log();
  EXPECT_EQ(std::ranges::count(log, std::string("waited c3")) + std::ranges::count(log, std::string("waited c7")), 0);
  EXPECT_EQ(std::ranges::count(log, std::string("releaseTurn thr_1 turn_1")), 1);
  EXPECT_TRUE(standInNeverReceived(R"("id":107)")) << "a call the runtime resolved was answered";

  // Failed tools and calls no provider answered are reported; a tool that succeeded is not.
  std::map<std::string, std::pair<std::string, std::string>> reported;  // call: code, detail
  for (const auto& report : reportsOf("dynamic_tool")) {
    reported[report.context.at("callId")] = {report.code, report.description};
    EXPECT_EQ(report.context.at("namespace"), "");
    EXPECT_EQ(report.context.at("model_service"), "unknown");
  }
  EXPECT_EQ(reported, (std::map<std::string, std::pair<std::string, std::string>>{
                          {"c2", {"unavailable", "unavailable"}},
                          {"c5", {"execution_failed", "disk full\ntry later"}},
                          {"c6", {"internalFailure", "internalFailure"}}}));
  ASSERT_EQ(reportsOf("runtime_routing").size(), 2u);
  EXPECT_EQ(reportsOf("runtime_routing")[0].context.at("requestId"), "103");

  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  EXPECT_EQ(provider_->log().back(), "releaseAll");
}

// What a tool tells the person of a call goes with the call's completed item to the thread's consumers,
// once, and never to the runtime: the model never receives it.
TEST_F(AgentRuntimeBusDynamicToolsTest, ACallsActivityGoesWithItsCompletedItemToTheConsumersOnly) {
  const auto completed = [](std::string_view thread, std::string_view callID) {
    return R"({"op": "notify", "method": "item/completed", "params": {"threadId": ")" + std::string(thread) +
           R"(", "turnId": "turn_1", "item": {"type": "dynamicToolCall", "id": ")" + std::string(callID) +
           R"(", "status": "completed", "contentItems": []}}})";
  };
  compose(R"({"rules": [
    {"on": "request", "method": "thread/read", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}},
      )" + toolCall(301, "act", "c1") + "," + toolCall(302, "echo", "c2") + R"(
    ]},
    {"on": "request", "method": "config/read", "do": [
      {"op": "respond"}, )" + completed("thr_2", "c1") + "," + completed("thr_1", "c2") + "," + completed("thr_1", "c1") + "," +
          completed("thr_1", "c1") + R"(
    ]}
  ]})");
  start();
  const auto channel = open(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_1").value()));
  send(AgentRuntimeMethod::threadRead, channel);
  ASSERT_TRUE(standInReceived(R"({"id":301,"result":{"contentItems":[{"text":"acted","type":"inputText"}],"success":true}})"));
  ASSERT_TRUE(standInReceived(R"("id":302,"result")"));
  EXPECT_EQ(standInReceivedCount(R"("steps")"), 0) << "the runtime got the activity";
  send(AgentRuntimeMethod::configRead, channel);

  std::vector<std::pair<std::string, std::optional<VadedJSONValue>>> items;  // call id, its activity
  while (items.size() < 3) {
    const auto next = nextDelivery(channel);
    ASSERT_TRUE(next && *next);
    const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
    if (notification == nullptr || notification->method != "item/completed") continue;
    const auto* item = notification->params->find("item");
    const auto* activity = item->find("wayfernProgramActivity");
    items.emplace_back(*item->findString("id"), activity ? std::optional(*activity) : std::nullopt);
  }
  // Another thread's item of the same call id is not the call's; the call's item takes it once.
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::optional<VadedJSONValue>>>{
                       {"c2", std::nullopt}, {"c1", testing::json(R"({"steps": [{"kind": "click"}]})")}, {"c1", std::nullopt}}));
}

TEST_F(AgentRuntimeBusDynamicToolsTest, WithoutADispatcherEveryValidCallIsUnavailable) {
  toolDispatcher_.reset();
  toolSpecs_.clear();
  compose(R"({"rules": [
    {"on": "request", "method": "thread/read", "do": [
      {"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}}},
      )" + toolCall(201, "echo", "c1") + R"(,
      {"op": "request", "id": 202, "method": "item/tool/call", "params": [1, 2]}
    ]}
  ]})");
  start();
  const auto channel = open(AgentRuntimeDeliveryScope::thread(ThreadID::initValidatingAppServerValue("thr_1").value()));
  send(AgentRuntimeMethod::threadRead, channel);
  EXPECT_TRUE(standInReceived(
      R"({"error":{"code":-32601,"data":{"failure":"unavailable"},"message":"Dynamic tool unavailable"},"id":201})"));
  EXPECT_TRUE(standInReceived(
      R"({"error":{"code":-32602,"data":{"failure":"expectedParamsObject"},"message":"Invalid dynamic tool call"},"id":202})"));
}

}  // namespace
}  // namespace wayfern
