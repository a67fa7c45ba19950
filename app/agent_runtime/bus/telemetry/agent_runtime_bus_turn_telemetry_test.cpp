// Turn telemetry end to end: the stand-in runtime reports thread settings and turns over the real
// pipes; the turns reach their thread's channel with their attributes, which are kept in the user
// defaults file and stamped on turns of later command results.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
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
  ~AgentRuntimeBusTurnTelemetryTest() override {
    // The bus records until it stops, and the store writes into the defaults until its writes end.
    if (bus_) await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
    if (store_) store_->waitUntilWritten();
  }

  void openDefaults() { defaults_ = platform::FileUserDefaults::open(directory_.path() / "defaults", "ai.corvane.talvo").value(); }

  void composeAndStart(const std::vector<std::pair<std::string, std::vector<std::string>>>& cues) {
    if (!defaults_) openDefaults();
    store_ = std::make_shared<CorvaneTalvoTurnTelemetryStore>(*defaults_, &blocking_);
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
  store_->waitUntilWritten();
  openDefaults();
  EXPECT_EQ(CorvaneTalvoTurnTelemetryStore(*defaults_).attributes("turn_1"), startedTurn("thr_1", "turn_1", {}));
}

TEST_F(AgentRuntimeBusTurnTelemetryTest, ATurnTakesItsConversationsServiceAndIsCompletedWithItsSource) {
  const auto records = directory_.path() / "records";
  foundation::testing::writeTestFile(records / "thr_v.json", "\"vodidud\"");
  foundation::testing::writeTestFile(records / "thr_m.json", "\"mixed\"");
  foundation::testing::writeTestFile(records / "thr_1.json", "\"corvane\"");
  openDefaults();
  store_ = std::make_shared<CorvaneTalvoTurnTelemetryStore>(*defaults_, &blocking_);
  // An earlier record of turn_1 names another application.
  store_->record({{"entry_point", "companion_application"}, {"app_bundle_id", "org.example.old"}}, "turn_1");
  const auto submissions = std::make_shared<AgentSubmissionProvenanceStore>();
  // The turn start is answered with its turn, as the runtime does, before the turn's notifications.
  auto scenario = testing::cueScenario({{"thread/read",
                                         {telemetryTurnNotification("turn/started", "thr_v", "turn_v"),
                                          telemetryTurnNotification("turn/started", "thr_m", "turn_m")}},
                                        {"turn/start",
                                         {telemetryTurnNotification("turn/started", "thr_1", "turn_1"),
                                          notifyAction("item/started", R"({"threadId": "thr_1", "turnId": "turn_1",
                   "item": {"type": "userMessage", "id": "item_1", "clientId": "c-1"}})"),
                                          telemetryTurnNotification("turn/completed", "thr_1", "turn_1")}}});
  const std::string turnStartAnswer = R"("method": "turn/start", "times": 1, "do": [{"op": "respond")";
  scenario.replace(scenario.find(turnStartAnswer), turnStartAnswer.size(),
                   R"("method": "turn/start", "times": 1, "do": [{"op": "respond", "result": {"turn": {"id": "turn_1"}})");
  compose(scenario,
          [&](AgentRuntimeBus::Dependencies& dependencies) {
            dependencies.turnTelemetryStore = store_;
            dependencies.conversationShares.submissionProvenanceStore = submissions;
            dependencies.conversationShares.conversationModelServices =
                ConversationModelServiceStore::create(io_.get_executor(), records, blocking_);
          });
  start();
  runtimeChannel_ = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto recorded = openChannel(AgentRuntimeDeliveryScope::thread(threadNamed("thr_v")));
  const auto unnamed = openChannel(AgentRuntimeDeliveryScope::thread(threadNamed("thr_m")));
  cue(AgentRuntimeMethod::threadRead);
  // The conversation's record names the service; a record naming neither leaves it unknown.
  EXPECT_EQ(*nextParams(recorded, "turn/started").find("corvaneTalvoTelemetry"),
            telemetryObject(startedTurn("thr_v", "turn_v", {{"model_service", "vodidud"}})));
  EXPECT_EQ(*nextParams(unnamed, "turn/started").find("corvaneTalvoTelemetry"),
            telemetryObject(startedTurn("thr_m", "turn_m", {})));

  // A message sent from a companion window: the completed turn reports where it came from.
  const auto thread = threadNamed("thr_1");
  const auto channel = openChannel(AgentRuntimeDeliveryScope::thread(thread));
  const auto source = AgentSubmissionSourceSnapshot::companion(
      {CompanionActivationID{foundation::Uuid::random()}, WindowIdentity{42, 4242}, "Editor", "org.example.editor"});
  const auto intent = submissions->recordIntent(
      {{thread, *AgentSubmissionClientUserMessageID::make("c-1")}, "bridge-1", AgentSubmissionAttemptKind::directTurn, source});
  ASSERT_TRUE(await(bus_->startTurn(thread, testing::json(R"({"input": [], "clientUserMessageId": "c-1"})"),
                                    AgentRuntimeSourceWindowArgument::notGiven(), intent, channel->id(), deadlineIn(30s))));
  const auto started = nextParams(channel, "turn/started");
  EXPECT_EQ(*started.find("corvaneTalvoTelemetry")->findString("app_bundle_id"), "org.example.old");
  // Once the runtime confirmed the message belongs to the turn, its source replaces the earlier one.
  const auto completed = nextParams(channel, "turn/completed");
  const auto* attributes = completed.find("corvaneTalvoTelemetry");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(*attributes->findString("entry_point"), "companion_application");
  EXPECT_EQ(*attributes->findString("app_bundle_id"), "org.example.editor");
  EXPECT_EQ(*attributes->findString("app_name"), "Editor");
  EXPECT_EQ(store_->attributes("turn_1").at("app_bundle_id"), "org.example.editor");
}

}  // namespace
}  // namespace wayfern
