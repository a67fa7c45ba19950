// The page's first message and later turns, against the real bus and the stand-in runtime.
#include "app/conversation/first_message/coordinator/first_message_start.hpp"

#include <gtest/gtest.h>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/conversation/first_message/coordinator/first_message_prepare.hpp"
#include "app/conversation/first_message/testing/recording_first_message_host.hpp"
#include "app/conversation/first_message/testing/recording_lease_release.hpp"
#include "app/conversation/first_message/turn_start/thread_turn_start.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_resolution.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;

constexpr std::string_view kPermissions =
    R"({"agentMode":"requestApproval","permissions":":workspace","approvalPolicy":"on-request","approvalsReviewer":"user"})";

class FirstMessageStartTest : public testing::RunningBusFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "Workspaces" / "conversation"; }

  // The stand-in places thread-1 in the workspace; `rules` come first.
  void composeConversation(const std::string& rules = "", std::shared_ptr<ConversationModelServiceStore> modelServices = nullptr) {
    const std::string threadStart = R"({"on": "request", "method": "thread/start", "do": [{"op": "respond", "merge": {"thread": {"id": "thread-1"}, "cwd": ")" +
                                    workspace().string() + R"("}}]})";
    compose(R"({"rules": [)" + rules + (rules.empty() ? "" : ", ") + threadStart + "]}",
            [modelServices](AgentRuntimeBus::Dependencies& dependencies) {
              dependencies.conversationShares.conversationModelServices = modelServices;
            });
    start();
    host_.bus = bus_;
    host_.channel = openChannel(AgentRuntimeDeliveryScope::runtime());
    host_.coordinator = std::make_shared<ConversationFirstMessageCoordinator>(
        io_.get_executor(), ConversationFirstMessageCoordinator::Dependencies{
                                ConversationWorkspacePreparation::ready(io_.get_executor(), workspace()), leases_,
                                modelServices});
  }

  ConversationBridgeCommand command(ConversationBridgeCommandKind kind, std::string requestID, std::string_view params) {
    host_.commands.insert(requestID);
    return {host_.currentGeneration, std::move(requestID), kind, jsonValue(params), 30'000};
  }

  ConversationBridgeCommand firstMessage(std::string requestID = "first",
                                         std::string_view settings = R"({"model": "nlm-5"})",
                                         std::string_view turn = R"({"clientUserMessageId": "m1", "input": [{"type": "text", "text": "hi"}]})") {
    const std::string params = R"({"thread": {"threadSource": "user"}, "threadSettings": )" + std::string(settings) +
                               R"(, "turn": )" + std::string(turn) + R"(, "permissionConfiguration": )" +
                               std::string(kPermissions) + "}";
    return command(ConversationBridgeCommandKind::firstMessageStart, std::move(requestID), params);
  }

  void runFirstMessage(const ConversationBridgeCommand& first) {
    await(handleFirstMessageStart(host_, first, bus_, host_.channel, *leases_, clock_));
  }

  std::vector<std::string> requestMethods() const {
    std::vector<std::string> methods;
    const auto received = foundation::testing::readTestFile(standInFile("received.jsonl"));
    for (std::size_t begin = 0, end; (end = received.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const auto line = foundation::readJson(std::string_view(received).substr(begin, end - begin));
      if (line && line->find("id") && line->findString("method")) methods.push_back(*line->findString("method"));
    }
    return methods;
  }

  // The last request of `method` the stand-in received, waiting for it a while (another process).
  std::optional<VadedJSONValue> received(std::string_view method) const {
    std::optional<VadedJSONValue> last;
    (void)foundation::testing::eventually([&] {
      const auto text = foundation::testing::readTestFile(standInFile("received.jsonl"));
      for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        auto line = foundation::readJson(std::string_view(text).substr(begin, end - begin));
        if (line && line->findString("method") && *line->findString("method") == method) last = *line;
      }
      return last.has_value();
    });
    return last;
  }

  testing::RecordingFirstMessageHost host_;
  std::shared_ptr<testing::RecordingLeaseRelease> leases_ = std::make_shared<testing::RecordingLeaseRelease>();
};

TEST_F(FirstMessageStartTest, AFirstMessageMovesThePageToItsThreadAppliesTheSettingsAndStartsTheTurn) {
  composeConversation();
  const auto loaded = host_.currentGeneration;
  host_.commands = {"zeta", "alpha"};
  const auto first = firstMessage();
  runFirstMessage(first);

  // The other commands of the old scope end first, in request-id order, under the old generation.
  ASSERT_GE(host_.page.size(), 4u);
  EXPECT_EQ(host_.page[0].requestID, "alpha");
  EXPECT_EQ(host_.page[1].requestID, "zeta");
  EXPECT_EQ(host_.page[0].code, "documentNotCurrent");
  EXPECT_EQ(host_.page[1].generation, loaded);
  EXPECT_EQ(host_.cancelledCommands, (std::vector<std::string>{"alpha", "zeta"}));
  const auto transitions = host_.pageMessages("scopeTransition");
  ASSERT_EQ(transitions.size(), 1u);
  EXPECT_EQ(transitions[0].generation, loaded);
  EXPECT_EQ(*transitions[0].body.findString("generation"), host_.currentGeneration.text());
  EXPECT_EQ(*transitions[0].body.findString("scope"), "thread");

  const auto results = host_.pageMessages("commandResult");
  ASSERT_EQ(results.size(), 1u) << (host_.pageMessages("failure").empty() ? "" : host_.pageMessages("failure").back().code);
  EXPECT_EQ(results[0].generation, host_.currentGeneration);
  EXPECT_NE(results[0].generation, loaded);
  EXPECT_EQ(*results[0].body.find("thread")->find("thread")->findString("id"), "thread-1");
  EXPECT_EQ(*results[0].body.find("turn")->findString("method"), "turn/start");

  EXPECT_EQ(host_.thread->rawValue(), "thread-1");
  EXPECT_EQ(host_.workspace, workspace());
  EXPECT_TRUE(host_.scopeDeliveryRunning);
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  ASSERT_EQ(host_.storedSnapshots.size(), 1u);
  EXPECT_EQ(host_.storedSnapshots[0].workspacePath(), workspace().string());
  const auto settings = received("thread/settings/update");
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->find("params"), jsonValue(R"({"model": "nlm-5", "threadId": "thread-1"})"));
  const auto turn = received("turn/start");
  ASSERT_TRUE(turn);
  EXPECT_EQ(*turn->find("params")->findString("clientUserMessageId"), "m1");
  EXPECT_EQ(*turn->find("params")->findString("threadId"), "thread-1");
}

TEST_F(FirstMessageStartTest, APageThatMissesNativeReadyFailsUnderTheNewGenerationWithTheLeaseGivenBackOnce) {
  composeConversation();
  host_.pageTakesNativeReady = false;
  runFirstMessage(firstMessage());
  const auto failures = host_.pageMessages("failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, "scopeTransitionDeliveryFailed");
  EXPECT_EQ(failures[0].generation, host_.currentGeneration);
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  EXPECT_FALSE(host_.channel);
}

TEST_F(FirstMessageStartTest, AThreadWhosePageDidNotMoveIsAdoptedByTheRetryInsteadOfStartingAnother) {
  composeConversation();
  const auto loaded = host_.currentGeneration;
  host_.pageTakesScopeTransition = false;
  runFirstMessage(firstMessage("first"));
  ASSERT_EQ(host_.pageMessages("failure").size(), 1u);
  EXPECT_EQ(host_.pageMessages("failure")[0].code, "scopeTransitionDeliveryFailed");
  EXPECT_EQ(host_.pageMessages("failure")[0].generation, loaded);
  EXPECT_FALSE(host_.thread);
  EXPECT_TRUE(leases_->released().empty()) << "the lease keeps the thread for the retry";
  ASSERT_TRUE(host_.unadopted);

  host_.pageTakesScopeTransition = true;
  host_.commands.clear();
  runFirstMessage(firstMessage("again"));
  ASSERT_EQ(host_.pageMessages("commandResult").size(), 1u);
  EXPECT_EQ(host_.thread->rawValue(), "thread-1");
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("thread/start")), 1);
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  EXPECT_FALSE(host_.unadopted);
}

TEST_F(FirstMessageStartTest, AnUnadoptedThreadIsGivenBackWhenTheConversationGoes) {
  composeConversation();
  host_.pageTakesScopeTransition = false;
  runFirstMessage(firstMessage());
  await(releaseUnadoptedFirstMessageThread(host_, *leases_));
  EXPECT_EQ(leases_->released(), std::vector<std::string>{"thread-1"});
  await(releaseUnadoptedFirstMessageThread(host_, *leases_));
  EXPECT_EQ(leases_->released().size(), 1u);
}

TEST_F(FirstMessageStartTest, MalformedFirstMessagesAreRefusedBeforeTheRuntimeHearsOfThem) {
  composeConversation();
  const std::pair<std::string_view, std::string_view> turns[] = {
      {R"({"clientUserMessageId": "m1", "input": [], "extra": 1})", "third member"},
      {R"({"clientUserMessageId": "", "input": []})", "empty id"},
      {R"({"clientUserMessageId": "m1", "input": {}})", "input object"},
  };
  for (const auto& [turn, name] : turns) {
    host_.page.clear();
    runFirstMessage(firstMessage("first", R"({})", turn));
    ASSERT_EQ(host_.page.size(), 1u) << name;
    EXPECT_EQ(host_.page[0].code, "firstMessagePayloadInvalid") << name;
  }
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("thread/start")), 0);

  // Not registered any more (superseded, or the page went away): not current.
  host_.page.clear();
  auto stale = firstMessage("stale");
  host_.commands.erase("stale");
  runFirstMessage(stale);
  EXPECT_EQ(host_.page.at(0).code, "documentNotCurrent");
}

TEST_F(FirstMessageStartTest, AThreadCreatedByAFailedFirstMessageIsRecordedForThePageAndFinishedByTheRetry) {
  // A file where the model-service store's folder belongs fails its first write.
  const auto storeDirectory = directory_.path() / "model-services";
  foundation::testing::writeTestFile(storeDirectory, "");
  auto store = ConversationModelServiceStore::create(io_.get_executor(), storeDirectory, blocking_);
  composeConversation("", store);
  runFirstMessage(firstMessage("first"));
  ASSERT_EQ(host_.pageMessages("failure").size(), 1u);
  EXPECT_EQ(host_.pageMessages("failure")[0].code, "conversationModelServicePersistenceFailed");
  ASSERT_TRUE(host_.pendingCreated);
  EXPECT_EQ(host_.pendingCreated->first.rawValue(), "thread-1");
  EXPECT_FALSE(host_.thread);

  std::filesystem::remove(storeDirectory);
  host_.commands.clear();
  runFirstMessage(firstMessage("again"));
  ASSERT_EQ(host_.pageMessages("commandResult").size(), 1u);
  EXPECT_EQ(host_.thread->rawValue(), "thread-1");
  EXPECT_FALSE(host_.pendingCreated) << "adopting the thread clears the record";
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("thread/start")), 1);
}

TEST_F(FirstMessageStartTest, ThreadSettingsNamingTheThreadFailAfterThePageMoved) {
  composeConversation();
  runFirstMessage(firstMessage("first", R"({"threadId": "thread-9"})"));
  const auto failures = host_.pageMessages("failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, "invalidPayload");
  EXPECT_EQ(failures[0].generation, host_.currentGeneration);
  EXPECT_EQ(host_.thread->rawValue(), "thread-1");
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("thread/settings/update")), 0);
}

TEST_F(FirstMessageStartTest, LaterTurnsCheckThreadParamsRuntimeAndChannelInThatOrder) {
  composeConversation(R"({"on": "request", "method": "turn/start", "do": [{"op": "streamReply", "deltas": ["ok"]}]})");
  const auto turnStart = [&](std::string requestID, std::string_view params) {
    host_.page.clear();
    await(handleThreadTurnStart(host_, command(ConversationBridgeCommandKind::threadTurnStart, std::move(requestID), params),
                                std::nullopt, AgentSubmissionAttemptKind::directTurn,
                                ConversationWebItemFailure::Case::invalidThreadTurnStartRequest, clock_));
    return host_.page.at(0);
  };
  EXPECT_EQ(turnStart("t0", "{}").code, "threadRequired");
  host_.thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  EXPECT_EQ(turnStart("t1", R"({"clientUserMessageId": "m", "input": [], "more": 1})").code, "invalidThreadTurnStartRequest");
  EXPECT_EQ(turnStart("t2", R"({"clientUserMessageId": "m", "input": []})").type, "commandResult");

  // The stand-in's "turn/started" follows its answer on the pipe; the next start waits for it.
  routeOnce(*host_.thread, [](const auto& state) { return !state.turn.pendingTurnContext; });
  // A client id past the provenance limit still starts its turn, without a provenance record.
  const std::string longID(129, 'x');
  const auto longTurn = turnStart("t3", R"({"clientUserMessageId": ")" + longID + R"(", "input": []})");
  EXPECT_EQ(longTurn.type, "commandResult") << longTurn.code;
  EXPECT_TRUE(host_.provenance->record({*host_.thread, *AgentSubmissionClientUserMessageID::make("m")}));
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("turn/start")), 2);

  host_.channel.reset();
  EXPECT_EQ(turnStart("t4", R"({"clientUserMessageId": "m2", "input": []})").code, "documentNotReady");
}

TEST_F(FirstMessageStartTest, PrepareAcceptsOnlyTheThreadStartOfANewConversation) {
  composeConversation();
  const auto prepare = [&](std::string_view params) {
    host_.page.clear();
    await(handleFirstMessagePrepare(host_, command(ConversationBridgeCommandKind::firstMessagePrepare, "p", params), bus_));
    return host_.page.at(0);
  };
  EXPECT_EQ(prepare(R"({"thread": {"threadSource": "user", "historyMode": "paginated", "model": "m"}})").type, "commandResult");
  for (const auto* refused :
       {R"({"thread": {"threadSource": "user", "historyMode": "paginated"}, "extra": 1})",
        R"({"thread": {"threadSource": "user", "historyMode": "full"}})", R"({"thread": {"historyMode": "paginated"}})",
        R"({"thread": {"threadSource": "user", "historyMode": "paginated", "ephemeral": false}})",
        R"({"thread": {"threadSource": "user", "historyMode": "paginated", "input": []}})"}) {
    EXPECT_EQ(prepare(refused).code, "firstMessagePayloadInvalid") << refused;
  }
  host_.thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  EXPECT_EQ(prepare(R"({"thread": {"threadSource": "user", "historyMode": "paginated"}})").code, "firstMessagePayloadInvalid");
}

TEST_F(FirstMessageStartTest, TheWorkspaceOfAThreadComesFromTheRuntimesRecordOnlyWhenItIsAStandardPath) {
  composeConversation(R"({"on": "request", "method": "thread/read", "times": 1, "do": [{"op": "respond", "result": {"thread": {"cwd": "/Users/a/project/"}}}]},
    {"on": "request", "method": "thread/read", "do": [{"op": "respond", "result": {"thread": {"cwd": "/Users/a/project"}}}]})");
  host_.thread = ThreadID::initValidatingAppServerValue("thread-1").value();
  const auto resolve = [&] { return await(resolveWorkspace(host_, bus_, host_.channel->id(), clock_.continuousNow() + 30s)); };
  EXPECT_EQ(resolve().error().code(), "workspaceResponseInvalid");
  EXPECT_EQ(resolve().value(), std::filesystem::path("/Users/a/project"));
  const auto read = received("thread/read");
  EXPECT_EQ(*read->find("params"), jsonValue(R"({"includeTurns": false, "threadId": "thread-1"})"));
  EXPECT_EQ(resolve().value(), std::filesystem::path("/Users/a/project")) << "a set workspace asks nobody";
  EXPECT_EQ(std::ranges::count(requestMethods(), std::string("thread/read")), 2);

  // Before the first message the coordinator's workspace serves, and is kept.
  host_.thread.reset();
  host_.workspace.reset();
  EXPECT_EQ(resolve().value(), workspace());
  EXPECT_EQ(host_.workspace, workspace());

  host_.workspace.reset();
  host_.coordinator.reset();
  EXPECT_EQ(resolve().error().code(), "workspaceUnavailable");
}

}  // namespace
}  // namespace wayfern
