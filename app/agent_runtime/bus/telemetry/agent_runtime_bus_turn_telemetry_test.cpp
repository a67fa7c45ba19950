// Turn telemetry end to end: the stand-in runtime reports thread settings and turns over the real
// pipes; the turns reach their thread's channel with their attributes, which are kept in the user
// defaults file and stamped on turns of later command results.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/agent_runtime/model/testing/model_test_values.hpp"
#include "platform/file_user_defaults.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using ExpectedAttributes = std::map<std::string, std::string>;

std::string notifyAction(std::string_view method, std::string_view params) {
  return R"({"op": "notify", "method": ")" + std::string(method) + R"(", "params": )" + std::string(params) + "}";
}

std::string telemetryTurnNotification(std::string_view method, std::string_view thread, std::string_view turn) {
  const std::string status = method == "turn/completed" ? "completed" : "inProgress";
  return notifyAction(method, R"({"threadId": ")" + std::string(thread) + R"(", "turn": {"id": ")" +
                                  std::string(turn) + R"(", "status": ")" + status + R"("}})");
}

ThreadID threadNamed(std::string_view name) { return ThreadID::initValidatingAppServerValue(name).value(); }

// The attributes every started turn has, "unknown" where nothing said otherwise.
ExpectedAttributes startedTurn(std::string_view thread, std::string_view turn, ExpectedAttributes known) {
  ExpectedAttributes attributes{{"model_id", "unknown"},         {"model_service", "unknown"}, {"reasoning_effort", "unknown"},
                        {"permission_profile", "unknown"}, {"agent_mode", "unknown"},    {"entry_point", "unknown"},
                        {"thread_id", std::string(thread)}, {"turn_id", std::string(turn)}};
  for (auto& [name, value] : known) attributes.insert_or_assign(name, std::move(value));
  return attributes;
}

VadedJSONValue telemetryObject(const ExpectedAttributes& attributes) {
  VadedJSONObject object;
  for (const auto& [name, value] : attributes) object.emplace(name, value);
  return VadedJSONValue(std::move(object));
}

class AgentRuntimeBusTurnTelemetryTest : public testing::RunningBusFixture {
 protected:
  void openDefaults() { defaults_ = platform::FileUserDefaults::open(directory_.path() / "defaults", "ai.corvane.talvo").value(); }

  void composeAndStart(const std::vector<std::pair<std::string, std::vector<std::string>>>& cues) {
    if (!defaults_) openDefaults();
    store_ = std::make_shared<CorvaneTalvoTurnTelemetryStore>(*defaults_);
    compose(testing::cueScenario(cues), [this](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.turnTelemetryStore = store_;
    });
    start();
    runtimeChannel_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  }

  void cue(AgentRuntimeMethod method) {
    ASSERT_TRUE(await(bus_->executeCommand(method, testing::json("{}"), runtimeChannel_->id(), std::nullopt, deadlineIn(30s),
                                           std::nullopt)));
  }

  // The params of the next notification of `method` on the channel.
  VadedJSONValue nextParams(const AgentRuntimeBus::Channel& channel, std::string_view method) {
    for (;;) {
      auto next = nextDelivery(channel);
      if (!next || !*next) throw std::runtime_error("the channel ended");
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&(*next)->payload());
      if (notification && notification->method == method) return *notification->params;
    }
  }

  std::unique_ptr<platform::FileUserDefaults> defaults_;
  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> store_;
  AgentRuntimeBus::Channel runtimeChannel_;
};

TEST_F(AgentRuntimeBusTurnTelemetryTest, TurnsStartWithTheirThreadsSettings) {
  struct Case {
    std::string settings;
    ExpectedAttributes attributes;
  };
  const std::vector<Case> cases{
      {R"({"model": "m1", "reasoningEffort": "high", "activePermissionProfile": {"id": ":workspace"},
           "approvalsReviewer": "auto_review"})",
       {{"model_id", "m1"}, {"reasoning_effort", "high"}, {"permission_profile", ":workspace"}, {"agent_mode", "approveForMe"}}},
      {R"({"activePermissionProfile": {"id": ":workspace"}, "approvalsReviewer": {"kind": "auto_review"}})",
       {{"permission_profile", ":workspace"}, {"agent_mode", "requestApproval"}}},
      {R"({"activePermissionProfile": {"id": ":danger-full-access"}, "approvalsReviewer": "auto_review"})",
       {{"permission_profile", ":danger-full-access"}, {"agent_mode", "fullAccess"}}},
      {R"({"activePermissionProfile": {"id": "team"}, "permissions": "ignored"})",
       {{"permission_profile", "team"}, {"agent_mode", "customConfiguration"}}},
      {R"({"activePermissionProfile": null})", {{"permission_profile", "custom"}, {"agent_mode", "customConfiguration"}}},
      // "effort" overrides "reasoningEffort"; null stands for unknown.
      {R"({"reasoningEffort": "low", "effort": null, "model": 7})", {}},
      // No text id: the profile and mode stay as they were.
      {R"({"permissions": "p1", "activePermissionProfile": {"id": 5}})", {{"permission_profile", "p1"}}},
  };
  std::vector<std::string> actions;
  std::vector<AgentRuntimeBus::Channel> channels;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto thread = "thr_" + std::to_string(index);
    actions.push_back(notifyAction("thread/settings/updated",
                                   R"({"threadId": ")" + thread + R"(", "threadSettings": )" + cases[index].settings + "}"));
    actions.push_back(telemetryTurnNotification("turn/started", thread, "turn_" + std::to_string(index)));
  }
  // Settings add up: a later update keeps what it does not name.
  actions.push_back(notifyAction("thread/settings/updated", R"({"threadId": "thr_0", "threadSettings": {"effort": "low"}})"));
  actions.push_back(telemetryTurnNotification("turn/started", "thr_0", "turn_again"));
  composeAndStart({{"thread/read", actions}});
  for (std::size_t index = 0; index < cases.size(); ++index) {
    channels.push_back(openChannel(AgentRuntimeDeliveryScope::thread(threadNamed("thr_" + std::to_string(index)))));
  }
  cue(AgentRuntimeMethod::threadRead);
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].settings);
    const auto thread = "thr_" + std::to_string(index);
    const auto turn = "turn_" + std::to_string(index);
    const auto params = nextParams(channels[index], "turn/started");
    EXPECT_EQ(*params.find("corvaneTalvoTelemetry"), telemetryObject(startedTurn(thread, turn, cases[index].attributes)));
    EXPECT_EQ(store_->attributes(turn), startedTurn(thread, turn, cases[index].attributes));
  }
  const auto again = nextParams(channels[0], "turn/started");
  EXPECT_EQ(*again.find("corvaneTalvoTelemetry"),
            telemetryObject(startedTurn("thr_0", "turn_again",
                                        {{"model_id", "m1"}, {"reasoning_effort", "low"}, {"permission_profile", ":workspace"},
                                         {"agent_mode", "approveForMe"}})));
}

TEST_F(AgentRuntimeBusTurnTelemetryTest, AttributesOutliveTheTurnTheRuntimeAndTheApplication) {
  // What an earlier run recorded for turn_old.
  openDefaults();
  CorvaneTalvoTurnTelemetryStore(*defaults_).record({{"model_id", "earlier"}, {"thread_id", "thr_1"}}, "turn_old");
  composeAndStart({{"thread/read",
                    {telemetryTurnNotification("turn/started", "thr_1", "turn_old"),
                     telemetryTurnNotification("turn/started", "thr_1", "turn_1"),
                     notifyAction("thread/settings/updated", R"({"threadId": "thr_1", "threadSettings": {"model": "later"}})"),
                     telemetryTurnNotification("turn/started", "thr_1", "turn_1"),
                     telemetryTurnNotification("turn/completed", "thr_1", "turn_1"),
                     telemetryTurnNotification("turn/completed", "thr_1", "turn_never_started")}}});
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(threadNamed("thr_1")));
  cue(AgentRuntimeMethod::threadRead);

  EXPECT_EQ(*nextParams(channel, "turn/started").find("corvaneTalvoTelemetry"),
            telemetryObject(startedTurn("thr_1", "turn_old", {{"model_id", "earlier"}})));
  const auto started = telemetryObject(startedTurn("thr_1", "turn_1", {}));
  EXPECT_EQ(*nextParams(channel, "turn/started").find("corvaneTalvoTelemetry"), started);
  // A second start of the running turn keeps its attributes, later settings notwithstanding.
  EXPECT_EQ(*nextParams(channel, "turn/started").find("corvaneTalvoTelemetry"), started);
  EXPECT_EQ(*nextParams(channel, "turn/completed").find("corvaneTalvoTelemetry"), started);
  EXPECT_EQ(*nextParams(channel, "turn/completed").find("corvaneTalvoTelemetry"), testing::json("{}"));

  // A thread read's turns get their attributes; one nested too deep, or not shaped like a turn, does not.
  const auto read = testing::json(R"({"thread": {"turns": [{"id": "turn_1", "items": [], "status": "completed"},
                                                   {"id": "turn_old", "status": "completed"}]},
                              "data": [[[[[[{"id": "turn_1", "items": [], "status": "completed"}]]]]]]})");
  auto expected = read;
  (*(*(*expected.ifObject())["thread"].ifObject())["turns"].ifArray())[0].ifObject()->insert_or_assign(
      "corvaneTalvoTelemetry", started);
  EXPECT_EQ(bus_->attachTurnTelemetryAttribution(read), expected);

  // Another launch of the application reads the same file.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  openDefaults();
  EXPECT_EQ(CorvaneTalvoTurnTelemetryStore(*defaults_).attributes("turn_1"), startedTurn("thr_1", "turn_1", {}));
}

}  // namespace
}  // namespace wayfern
