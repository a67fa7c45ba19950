// The bus end to end: one scripted conversation with the stand-in runtime over real pipes. A thread
// starts; its first turn streams a reply, asks for an approval and calls one of the application's
// tools; its second turn is steered and interrupted; its third is refused for its media and recovered
// by a compaction and a continuation; then the bus stops. What reaches the thread's consumer and what
// the runtime received are checked in order.
#include <gtest/gtest.h>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/agent_runtime/bus/testing/media_recovery_scenario.hpp"
#include "app/agent_runtime/bus/testing/recording_media_recovery_relay.hpp"
#include "app/agent_runtime/bus/testing/scripted_tool_provider.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::jsonValue;
using testing::threadOneTurnAction;

std::string deltaAction(std::string_view turn, std::string_view text) {
  return R"({"op": "notify", "method": "item/agentMessage/delta", "params": {"threadId": "thread-1", "turnId": ")" +
         std::string(turn) + R"(", "itemId": "m-1", "delta": ")" + std::string(text) + R"("}})";
}

std::string conversationScenario() {
  const std::string threadStart = R"({"on": "request", "method": "thread/start", "times": 1, "do": [
    {"op": "respond", "merge": {"thread": {"id": "thread-1"}}}]})";
  const std::string firstTurn = R"({"on": "request", "method": "turn/start", "times": 1, "do": [
    {"op": "respond", "result": {"turn": {"id": "turn-1", "status": "inProgress"}}},)" +
                                threadOneTurnAction("turn/started", "turn-1", "inProgress") + "," +
                                deltaAction("turn-1", "Hel") + "," + deltaAction("turn-1", "lo") + R"(,
    {"op": "request", "id": 301, "method": "item/commandExecution/requestApproval",
     "params": {"threadId": "thread-1", "turnId": "turn-1", "itemId": "cmd-1", "command": "ls"}}]})";
  const std::string toolCall = R"({"on": "reply", "id": 301, "times": 1, "do": [
    {"op": "request", "id": 302, "method": "item/tool/call", "params": {"threadId": "thread-1", "turnId": "turn-1",
     "callId": "call-1", "namespace": null, "tool": "echo", "arguments": {"n": 1}}}]})";
  const std::string firstTurnEnd = R"({"on": "reply", "id": 302, "times": 1, "do": [)" +
                                   threadOneTurnAction("turn/completed", "turn-1", "completed") + "]}";
  const std::string secondTurn = R"({"on": "request", "method": "turn/start", "times": 1, "do": [
    {"op": "respond", "result": {"turn": {"id": "turn-2", "status": "inProgress"}}},)" +
                                 threadOneTurnAction("turn/started", "turn-2", "inProgress") + "," +
                                 deltaAction("turn-2", "Work") + "]}";
  const std::string steer = R"({"on": "request", "method": "turn/steer", "do": [{"op": "respond", "result": {"turnId": "turn-2"}},)" +
                            deltaAction("turn-2", "steered") + "]}";
  const std::string interrupt = R"({"on": "request", "method": "turn/interrupt", "do": [{"op": "respond", "result": {}},)" +
                                threadOneTurnAction("turn/completed", "turn-2", "interrupted") + "]}";
  return R"({"rules": [)" + threadStart + "," + firstTurn + "," + toolCall + "," + firstTurnEnd + "," + secondTurn +
         "," + steer + "," + interrupt + "," + testing::mediaRefusedTurnRule("turn-3") + "," +
         std::string(testing::kThreadOneIdleRules) + "," + testing::compactionRule() + "," +
         testing::continuationRule() + "]}";
}

class AgentRuntimeBusEndToEndTest : public testing::ThreadCommandFixture {
 protected:
  // Reads the thread's deliveries, noting each, until one satisfies `wanted`.
  AgentRuntimeDelivery readUntil(const std::function<bool(const AgentRuntimeDelivery&)>& wanted) {
    for (;;) {
      auto next = nextDelivery(consumer_);
      if (!next || !*next) throw std::runtime_error("the thread's channel ended");
      const auto& delivery = **next;
      if (const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&delivery.payload())) {
        const auto* turn = notification->params ? notification->params->find("turn") : nullptr;
        const auto* turnID = turn ? turn->findString("id") : nullptr;
        seen_.push_back(notification->method + (turnID ? " " + *turnID : ""));
      } else if (const auto* request = std::get_if<AgentRuntimeDelivery::ServerRequest>(&delivery.payload())) {
        seen_.push_back("request " + std::string(wireName(request->identity.method)));
      }
      if (wanted(delivery)) return delivery;
    }
  }

  static std::function<bool(const AgentRuntimeDelivery&)> notificationOf(std::string method, std::string turn) {
    return [method = std::move(method), turn = std::move(turn)](const AgentRuntimeDelivery& delivery) {
      const auto* notification = std::get_if<AgentRuntimeDelivery::Notification>(&delivery.payload());
      if (!notification || notification->method != method || !notification->params) return false;
      const auto* turnObject = notification->params->find("turn");
      const auto* id = turnObject ? turnObject->findString("id") : nullptr;
      return id && *id == turn;
    };
  }

  AgentRuntimeBus::CommandResult userTurn(std::string_view clientID) {
    return await(bus_->startTurn(thread_,
                                 jsonValue(R"({"input": [{"type": "text", "text": "hi"}], "clientUserMessageId": ")" +
                                           std::string(clientID) + "\"}"),
                                 AgentRuntimeSourceWindowArgument::notGiven(), std::nullopt, consumer_->id(),
                                 deadlineIn(30s)));
  }

  AgentRuntimeBus::Channel consumer_;
  std::vector<std::string> seen_;
};

TEST_F(AgentRuntimeBusEndToEndTest, AConversationRunsThroughTheBusInOrder) {
  auto tools = std::make_shared<testing::ScriptedToolProvider>(clock_);
  toolDispatcher_ = tools;
  toolSpecs_ = {jsonValue(R"({"type": "function", "name": "echo"})")};
  const auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-end-to-end"),
      nullptr);
  const auto relay = std::make_shared<testing::RecordingMediaRecoveryRelay>(7);
  compose(conversationScenario(), [&](AgentRuntimeBus::Dependencies& dependencies) {
    dependencies.accessTokenProvider = broker;
    dependencies.mediaRecoveryRelay = relay;
    dependencies.conversationShares.conversationModelServices =
        ConversationModelServiceStore::create(io_.get_executor(), directory_.path() / "records", blocking_);
  });
  ASSERT_TRUE(await(broker->acceptCredential({"access-token-one", std::nullopt, std::nullopt, std::nullopt})));
  start();
  // The runtime is signed in with the account's token on its own once it runs.
  ASSERT_TRUE(credentialSynchronized());
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());

  const auto thread = await(bus_->startThread(jsonValue(R"({"cwd": "/w"})"), responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(thread) << thread.error().diagnosticCode();
  ASSERT_EQ(thread->threadID, thread_);
  consumer_ = openChannel(AgentRuntimeDeliveryScope::thread(thread_));

  // First turn: streamed text, an approval the page grants, a tool call the application answers.
  ASSERT_TRUE(userTurn("c-1"));
  const auto approval = readUntil([](const AgentRuntimeDelivery& delivery) {
    return delivery.kind() == AgentRuntimeDelivery::Case::serverRequest;
  });
  const auto& identity = std::get<AgentRuntimeDelivery::ServerRequest>(approval.payload()).identity;
  ASSERT_TRUE(await(bus_->resolveServerRequest(thread_, identity.requestID, identity.method,
                                               identity.operationDigest.rawValue(),
                                               jsonValue(R"({"decision": "accept"})"), deadlineIn(30s))));
  readUntil(notificationOf("turn/completed", "turn-1"));
  EXPECT_EQ(tools->log(), (std::vector<std::string>{"handle echo call-1", "releaseTurn thread-1 turn-1"}));

  // Second turn: steered while it runs, then interrupted.
  ASSERT_TRUE(userTurn("c-2"));
  readUntil(notificationOf("turn/started", "turn-2"));
  const auto steered = await(bus_->steerTurn(
      thread_, jsonValue(R"({"input": [{"type": "text", "text": "also"}], "clientUserMessageId": "c-s", "expectedTurnId": "turn-2"})"),
      AgentSubmissionSourceSnapshot::none(), "bridge-s", consumer_->id(), deadlineIn(30s)));
  ASSERT_TRUE(steered) << steered.error().diagnosticCode();
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::turnInterrupt,
                                         jsonValue(R"({"threadId": "thread-1", "turnId": "turn-2"})"), consumer_->id(),
                                         thread_, deadlineIn(30s), std::nullopt)));
  readUntil(notificationOf("turn/completed", "turn-2"));

  // Third turn: refused for its media, then compacted and continued by the bus on its own.
  ASSERT_TRUE(userTurn("c-3"));
  readUntil(notificationOf("turn/completed", "turn-k"));
  routeOnce([](const auto& route) { return !route.mediaRecovery; });
  EXPECT_EQ(relay->log(), (std::vector<std::string>{"begin thread-1 turn-3", "end thread-1 turn-3 7"}));

  // The approval answered is told to every view of the thread.
  const std::vector<std::string> delivered{
      "turn/started turn-1",  "item/agentMessage/delta", "item/agentMessage/delta",
      "request item/commandExecution/requestApproval",      "serverRequest/resolved", "turn/completed turn-1",
      "turn/started turn-2",  "item/agentMessage/delta", "item/agentMessage/delta", "turn/completed turn-2",
      "turn/started turn-3",  "turn/completed turn-3",   "turn/started turn-c",     "item/started",
      "item/completed",       "turn/completed turn-c",   "turn/started turn-k",     "turn/completed turn-k"};
  EXPECT_EQ(seen_, delivered);
  const std::vector<std::string> received{
      "initialize",          "account/login/start", "thread/start",       "turn/start",     "turn/start",
      "turn/steer",          "turn/interrupt",      "turn/start",         "thread/queue/list", "thread/read",
      "thread/compact/start", "thread/queue/list",  "thread/read",        "turn/start"};
  EXPECT_EQ(standInRequestMethods(), received);
  EXPECT_TRUE(standInReceived(R"("id":301,"result":{"decision":"accept"})"));
  EXPECT_TRUE(standInReceived(R"("id":302,"result":{"contentItems":)"));
  EXPECT_TRUE(standInReceived(R"("corvane_media_recovery_epoch":"7")"));

  // The stop ends the consumer's channel.
  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::unavailable())));
  const auto ended = nextDelivery(consumer_);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error(), AgentRuntimeDeliveryChannelFailure::runtimeStopped());
}

}  // namespace
}  // namespace wayfern
