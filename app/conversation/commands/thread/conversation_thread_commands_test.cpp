// The commands of the item's thread against the stand-in runtime: history pages, turn control, settings
// updates and resumes with the permission settings remembered for the thread.
#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/agent_runtime_bus_route_access.hpp"
#include "app/agent_runtime/bus/testing/cue_scenario.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "app/conversation/commands/testing/commands_fixture.hpp"

namespace wayfern {
namespace {

using Kind = ConversationBridgeCommandKind;
using testing::jsonValue;

// Permission configurations in their stored form: the approval mode on the workspace profile, and a
// custom configuration with a direct policy.
const std::string kProfileConfiguration = foundation::writeJson(toJSON(testing::requestApproval())).value();
const VadedJSONValue kDirectConfiguration = toJSON(ResolvedPermissionConfiguration{
    AgentModeSelection::customConfiguration(),
    AgentPermissionSandboxSelection::direct(AgentDirectSandboxPolicy::dangerFullAccess()), AgentApprovalPolicy::never,
    AgentApprovalsReviewer::user});

class ConversationThreadCommandsTest : public testing::ConversationCommandsFixture {
 protected:
  // A resume answer naming the thread and the workspace.
  std::string resumeScenario() const {
    return R"({"rules": [{"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
               {"thread": {"id": "thread-1", "cwd": ")" + item_workspace() + R"(", "turns": []}}}]}]})";
  }
  std::string item_workspace() const { return (directory_.path() / "workspace").string(); }
};

TEST_F(ConversationThreadCommandsTest, HistoryAndTurnControlNameTheItemsThread) {
  startItem();
  run(command(Kind::threadTurnsList, R"({"limit": 20})", "turns"));
  run(command(Kind::threadItemsList, R"({"cursor": "c-1"})", "items"));
  run(command(Kind::turnInterrupt, R"({"turnId": "turn-7"})", "interrupt"));
  run(command(Kind::threadItemsList, R"({"threadId": "thread-1"})", "named"));

  ASSERT_EQ(item_->answers.size(), 4u);
  EXPECT_EQ(sentParams("thread/turns/list"), jsonValue(R"({"limit": 20, "threadId": "thread-1"})"));
  EXPECT_EQ(sentParams("thread/items/list"), jsonValue(R"({"cursor": "c-1", "threadId": "thread-1"})"));
  EXPECT_EQ(sentParams("turn/interrupt"), jsonValue(R"({"threadId": "thread-1", "turnId": "turn-7"})"));
  EXPECT_TRUE(item_->answers[0].result->find("wayfernTurnCostPersistence"));
  EXPECT_FALSE(item_->answers[1].result->find("wayfernTurnCostPersistence"));
  EXPECT_EQ(item_->answers[3].failure->code(), "invalidPayload") << "the page may not name the thread";
  EXPECT_EQ(standInReceivedCount("thread/items/list"), 1);
  EXPECT_EQ(item_->authorizedKinds, (std::vector<Kind>{Kind::threadTurnsList, Kind::threadItemsList, Kind::turnInterrupt}));
}

TEST_F(ConversationThreadCommandsTest, AnInterruptionMakesAMediaRecoveryOfTheThreadGiveWay) {
  const struct {
    const char* name;
    const char* params;
  } cases[] = {{"sent", R"({"turnId": "turn-7"})"}, {"refused", R"({"threadId": "thread-1"})"}};
  startItem();
  const AgentRuntimeTurnCompletion failed{*await(bus_->runtimeGeneration()), thread_,
                                          AgentTurnID::initValidatingAppServerValue("turn-f").value(),
                                          AgentRuntimeTurnTerminalStatus::failed, 1};
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    await(testing::AgentRuntimeBusRouteAccess::setMediaRecovery(bus_, thread_,
                                                                AgentMediaRecoveryReservation{.failed = failed}));
    item_->answers.clear();
    run(command(Kind::turnInterrupt, example.params, "interrupt"));

    ASSERT_EQ(item_->answers.size(), 1u);
    const auto recovery = await(bus_->threadRouteSnapshot(thread_)).mediaRecovery;
    ASSERT_TRUE(recovery);
    EXPECT_TRUE(recovery->userWorkArrived);
  }
}

TEST_F(ConversationThreadCommandsTest, ASteerGoesThroughTheBusWithTheMessageStamped) {
  // The running turn the steer is aimed at starts on cue.
  startItem(testing::cueScenario({{"thread/read", {
      R"({"op": "notify", "method": "turn/started",
          "params": {"threadId": "thread-1", "turn": {"id": "turn-3", "status": "inProgress", "items": []}}})"}}}));
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), item_->channel->id(),
                                         std::nullopt, deadlineIn(std::chrono::seconds(30)), std::nullopt)));
  // The notification reaches the bus on its own time.
  routeOnce(thread_, [](const auto& state) { return state.turn.activeTurnID.has_value(); });
  run(command(Kind::turnSteer,
              R"({"expectedTurnId": "turn-3", "clientUserMessageId": "m-1", "input": [{"type": "text", "text": "and tests"}]})"));

  ASSERT_TRUE(onlyAnswer().result) << onlyAnswer().failure->code();
  const auto sent = sentParams("turn/steer");
  EXPECT_EQ(*sent.findString("threadId"), "thread-1");
  EXPECT_EQ(*sent.findString("expectedTurnId"), "turn-3");
  EXPECT_EQ(sent.find("input")->ifArray()->size(), 2u) << "the submission time follows the message";
}

TEST_F(ConversationThreadCommandsTest, ASettingsUpdateIsStoredOnceTheRuntimeTookIt) {
  startItem();
  const std::string valid = R"({"update": {"approvalPolicy": "on-request"}, "permissionConfiguration": )" +
                            std::string(kProfileConfiguration) + "}";
  run(command(Kind::threadSettingsUpdate, R"({"update": {"model": "m"}})", "no-configuration"));
  run(command(Kind::threadSettingsUpdate,
              R"({"update": {"threadId": "thread-2"}, "permissionConfiguration": )" + kProfileConfiguration + "}",
              "names-thread"));
  run(command(Kind::threadSettingsUpdate, valid, "valid"));

  ASSERT_EQ(item_->answers.size(), 3u);
  EXPECT_EQ(item_->answers[0].failure->code(), "invalidThreadPermissionRecoverySnapshot");
  EXPECT_EQ(item_->answers[1].failure->code(), "invalidPayload");
  ASSERT_TRUE(item_->answers[2].result);
  EXPECT_EQ(standInReceivedCount("thread/settings/update"), 1);
  EXPECT_EQ(sentParams("thread/settings/update"), jsonValue(R"({"approvalPolicy": "on-request", "threadId": "thread-1"})"));
  const auto stored = await(item_->settings().handle()->threadPermissionRecoverySnapshot(thread_));
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->workspacePath(), item_workspace());
}

TEST_F(ConversationThreadCommandsTest, SettingsThatCannotBeReadComeAfterTheParams) {
  startItem();
  auto item = std::make_shared<testing::CommandTestItem>(
      AgentRuntimeService{bus_}, clock_,
      WayfernSettingsAccess::unavailable(WayfernSettingsCompositionFailure{}));
  item->document = item_->document;
  item->thread = thread_;
  item->channel = item_->channel;
  item->workspace = item_->workspace;
  await(executeBridgeCommand(item, handlers_, command(Kind::threadSettingsUpdate, R"({"update": {}})")));
  await(executeBridgeCommand(item, handlers_, command(Kind::threadResume)));

  ASSERT_EQ(item->answers.size(), 2u);
  EXPECT_EQ(item->answers[0].failure->code(), "invalidThreadPermissionRecoverySnapshot");
  EXPECT_EQ(item->answers[1].failure->code(), "settingsUnavailable");
  EXPECT_EQ(item->resumeOutcomes, std::vector<std::string>{"failed:settingsUnavailable"});
}

TEST_F(ConversationThreadCommandsTest, AResumeWithoutStoredSettingsSendsOneRequest) {
  startItem(resumeScenario());
  run(command(Kind::threadResume, R"({"model": "nlm-5.6-sol"})"));

  ASSERT_TRUE(onlyAnswer().result) << onlyAnswer().failure->code();
  EXPECT_EQ(*onlyAnswer().result->find("wayfernPermissionRecovery"), jsonValue(R"({"status": "missing"})"));
  EXPECT_TRUE(onlyAnswer().result->find("wayfernTurnCostPersistence"));
  EXPECT_EQ(standInReceivedCount("\"thread/resume\""), 1);
  EXPECT_EQ(*sentParams("thread/resume").findString("threadId"), "thread-1");
  EXPECT_EQ(item_->resumeOutcomes, std::vector<std::string>{"thread-1"});
  EXPECT_EQ(await(bus_->threadRouteSnapshot(thread_)).subscriptionState, AgentRuntimeThreadSubscriptionState::subscribed());
}

TEST_F(ConversationThreadCommandsTest, AStoredDirectPolicyIsAppliedByAnUpdateAndASecondResume) {
  startItem(resumeScenario());
  const auto snapshot = item_->permissionRecoverySnapshot(kDirectConfiguration);
  ASSERT_TRUE(snapshot);
  ASSERT_TRUE(await(item_->settings().handle()->saveThreadPermissionRecoverySnapshot(*snapshot)));

  run(command(Kind::threadResume));

  ASSERT_TRUE(onlyAnswer().result) << onlyAnswer().failure->code();
  EXPECT_EQ(*onlyAnswer().result->find("wayfernPermissionRecovery"), jsonValue(R"({"status": "applied"})"));
  EXPECT_EQ(standInRequestMethods(),
            (std::vector<std::string>{"initialize", "thread/resume", "thread/settings/update", "thread/resume"}));
  EXPECT_FALSE(sentParams("thread/resume").find("cwd")) << "the second resume carries the page's own params";
}

TEST_F(ConversationThreadCommandsTest, AResumeOfAReplacedDocumentIsNeitherAnsweredNorReported) {
  startItem(R"({"rules": [{"on": "request", "method": "thread/resume", "do": [{"op": "hold"}]}]})");
  auto pending = launch(executeBridgeCommand(item_, handlers_, command(Kind::threadResume)));
  ASSERT_TRUE(standInReceived("thread/resume"));
  await([](std::shared_ptr<testing::CommandTestItem> item) -> boost::asio::awaitable<void> {
    item->document = ConversationDocumentGeneration::random();
    co_return;
  }(item_));
  advanceOnceSleeping(1, std::chrono::seconds(30));
  collect(pending);

  EXPECT_TRUE(item_->answers.empty());
  EXPECT_TRUE(item_->resumeOutcomes.empty());
}

TEST_F(ConversationThreadCommandsTest, ResumeParamsNamingWhatTheApplicationOwnsAreRefusedBeforeAnyRequest) {
  startItem(resumeScenario());
  run(command(Kind::threadResume, R"({"threadId": "thread-1"})", "thread"));
  run(command(Kind::threadResume, R"({"cwd": "/elsewhere"})", "cwd"));

  ASSERT_EQ(item_->answers.size(), 2u);
  EXPECT_EQ(item_->answers[0].failure->code(), "invalidPayload");
  EXPECT_EQ(item_->answers[1].failure->code(), "invalidThreadPermissionRecoverySnapshot");
  EXPECT_EQ(item_->resumeOutcomes,
            (std::vector<std::string>{"failed:invalidPayload", "failed:invalidThreadPermissionRecoverySnapshot"}));
  EXPECT_EQ(standInReceivedCount("thread/resume"), 0);
}

TEST_F(ConversationThreadCommandsTest, AResumeAnswerThePageRefusedIsReportedToTheMonitor) {
  startItem(resumeScenario());
  item_->pageTakesResults = false;
  run(command(Kind::threadResume));

  EXPECT_EQ(item_->resumeOutcomes, std::vector<std::string>{"failed:threadResumeResultDeliveryFailed"});
}

TEST_F(ConversationThreadCommandsTest, AnApprovalIsAnsweredOnceWithTheDigestItArrivedWith) {
  startItem(testing::cueScenario({{"thread/read", {
      R"({"op": "request", "id": 41, "method": "item/commandExecution/requestApproval",
          "params": {"threadId": "thread-1", "turnId": "turn-1", "itemId": "item-1", "command": "ls"}})"}}}));
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, jsonValue("{}"), item_->channel->id(),
                                         std::nullopt, deadlineIn(std::chrono::seconds(30)), std::nullopt)));
  std::optional<AgentRuntimeServerRequestIdentity> identity;
  while (!identity) {
    auto next = nextDelivery(item_->channel);
    ASSERT_TRUE(next && *next);
    if (const auto* request = std::get_if<AgentRuntimeDelivery::ServerRequest>(&(*next)->payload())) {
      identity = request->identity;
    }
  }
  const auto digest = identity->operationDigest.rawValue();
  const auto reply = [&](std::string_view id, std::string_view method, std::string_view digestText) {
    return R"({"requestID": )" + std::string(id) + R"(, "method": ")" + std::string(method) +
           R"(", "operationDigest": ")" + std::string(digestText) + R"(", "result": {"decision": "accept"}})";
  };
  std::string upper = digest;
  upper[0] = 'A';
  run(command(Kind::serverRequestResolve, reply("41", "item/commandExecution/requestApproval", upper), "capital"));
  run(command(Kind::serverRequestResolve, reply("\"41\"", "item/commandExecution/requestApproval", digest), "string-id"));
  run(command(Kind::serverRequestResolve, reply("41", "item/fileChange/requestApproval", digest), "other-method"));
  run(command(Kind::serverRequestResolve, reply("41", "item/commandExecution/requestApproval", digest), "accept"));
  run(command(Kind::serverRequestResolve, reply("41", "item/commandExecution/requestApproval", digest), "again"));

  ASSERT_EQ(item_->answers.size(), 5u);
  EXPECT_EQ(item_->answers[0].failure->code(), "invalidServerRequestReply");
  EXPECT_EQ(item_->answers[1].failure->code(), "serverRequestNotPending");
  EXPECT_EQ(item_->answers[2].failure->code(), "serverRequestIdentityMismatch");
  EXPECT_EQ(*item_->answers[3].result, jsonValue(R"({"resolved": true})"));
  EXPECT_EQ(item_->answers[4].failure->code(), "serverRequestNotPending");
  EXPECT_TRUE(standInReceived(R"({"id":41,"result":{"decision":"accept"}})"));
  EXPECT_EQ(standInReceivedCount(R"("id":41)"), 1);
}

}  // namespace
}  // namespace wayfern
