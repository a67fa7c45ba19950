// Error telemetry's attribution: the stand-in runtime starts turns and reports errors over the real
// pipes; the reports name the model the turn was started with, and only for the launch that ran it.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

std::string errorTelemetryNotify(std::string_view method, std::string_view params) {
  return R"({"op": "notify", "method": ")" + std::string(method) + R"(", "params": )" + std::string(params) + "}";
}

// thr_1 runs turn_1 with model m1 and effort high; its settings then move on to m2 and low.
const std::vector<std::string> kErrorTelemetryTurnStart{
    errorTelemetryNotify("thread/settings/updated",
                         R"({"threadId": "thr_1", "threadSettings": {"model": "m1", "reasoningEffort": "high"}})"),
    errorTelemetryNotify("turn/started", R"({"threadId": "thr_1", "turn": {"id": "turn_1", "status": "inProgress"}})"),
    errorTelemetryNotify("thread/settings/updated",
                         R"({"threadId": "thr_1", "threadSettings": {"model": "m2", "reasoningEffort": "low"}})"),
};

// A notification every channel gets: what came before it has been taken in once it arrives.
const std::string kErrorTelemetryMarker = R"({"op": "notify", "method": "skills/changed"})";

const std::vector<std::string> kErrorTelemetryTurnError{
    errorTelemetryNotify("error", R"({"threadId": "thr_1", "turnId": "turn_1", "error": {"message": "overloaded"}})"),
    kErrorTelemetryMarker,
};

class AgentRuntimeBusErrorTelemetryTest : public testing::RunningBusFixture {
 protected:
  // Sends `method` so the stand-in acts on its cue, then waits for the "skills/changed" that ends it.
  void cueAndWait(AgentRuntimeMethod method) {
    const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    ASSERT_TRUE(await(bus_->executeCommand(method, testing::json("{}"), channel->id(), std::nullopt, deadlineIn(30s),
                                           std::nullopt)));
    for (;;) {
      auto next = nextDelivery(channel);
      ASSERT_TRUE(next && *next) << "the channel ended";
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification && notification->method == "skills/changed") return;
    }
  }

  std::map<std::string, std::string> runtimeErrorContext() const {
    for (const auto& report : reports_->reports()) {
      if (report.operation == "runtime_error") return report.context;
    }
    ADD_FAILURE() << "no runtime_error report";
    return {};
  }
};

TEST_F(AgentRuntimeBusErrorTelemetryTest, AnErrorDuringATurnNamesTheModelTheTurnStartedWith) {
  auto started = kErrorTelemetryTurnStart;
  started.insert(started.end(), kErrorTelemetryTurnError.begin(), kErrorTelemetryTurnError.end());
  compose(testing::cueScenario({{"thread/read", started}}));
  start();
  cueAndWait(AgentRuntimeMethod::threadRead);
  const auto context = runtimeErrorContext();
  const std::map<std::string, std::string> expected{
      {"threadId", "thr_1"},         {"turnId", "turn_1"},
      {"model_id", "m1"},            {"model_service", "unknown"},
      {"reasoning_effort", "high"},  {"attribution_source", "frozen_turn"},
      {"method", "error"},           {"identity_source", "runtime_notification"}};
  EXPECT_EQ(context, expected);
}

TEST_F(AgentRuntimeBusErrorTelemetryTest, ARestartedRuntimesErrorIsNotAttributedToTheEndedLaunchsTurn) {
  // The first launch starts turn_1 on "thread/read"; the second reports an error of a turn_1 of its own
  // on "config/read".
  auto started = kErrorTelemetryTurnStart;
  started.push_back(kErrorTelemetryMarker);
  compose(testing::cueScenario({{"thread/read", started}, {"config/read", kErrorTelemetryTurnError}}));
  start();
  cueAndWait(AgentRuntimeMethod::threadRead);
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  start();
  cueAndWait(AgentRuntimeMethod::configRead);
  const auto context = runtimeErrorContext();
  EXPECT_NE(context.contains("attribution_source") ? context.at("attribution_source") : "", "frozen_turn");
  EXPECT_FALSE(context.contains("model_id")) << context.at("model_id");
  EXPECT_FALSE(context.contains("reasoning_effort"));
}

}  // namespace
}  // namespace wayfern
