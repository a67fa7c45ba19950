#include <gtest/gtest.h>

#include "app/account/credential_broker/macos_corvane_credential_broker.hpp"
#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "platform/keychain/simulated_keychain.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/scripted_corvane_account_service.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"
#include "app/agent_tools/image_generation/tool/macos_image_generation_reference_authorization_store.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using Payload = AgentRuntimePayloadFailure;

VadedJSONValue turnJson(std::string_view text) { return foundation::readJson(text).value(); }

AgentSubmissionProvenanceIntent eligibleIntent() {
  return {"bridge-1", AgentSubmissionAttemptKind::directTurn, AgentSubmissionSourceSnapshot::none(),
          AgentSubmissionProvenanceIntentDisposition::eligible()};
}

class AgentRuntimeBusTurnsTest : public testing::ThreadCommandFixture {
 protected:
  // A bus whose local images are authorised by a real authorisation store.
  void composeWithImages(std::string_view scenario = "{}") {
    compose(scenario, [this](AgentRuntimeBus::Dependencies& dependencies) {
      dependencies.imageGenerationReferenceAuthorizer = images_;
    });
  }

  AgentRuntimeBus::CommandResult startTurn(VadedJSONValue params, AgentRuntimeDeliveryChannelID channel,
                                           AgentRuntimeSourceWindowArgument window = AgentRuntimeSourceWindowArgument::notGiven()) {
    return await(bus_->startTurn(thread_, std::move(params), std::move(window), eligibleIntent(), channel,
                                 deadlineIn(30s)));
  }

  AgentRuntimeBus::CommandResult steerTurn(VadedJSONValue params, AgentRuntimeDeliveryChannelID channel) {
    return await(bus_->steerTurn(thread_, std::move(params), AgentSubmissionSourceSnapshot::none(), "bridge-2", channel,
                                 deadlineIn(30s)));
  }

  std::string image(std::string_view name, std::string_view bytes = "png") {
    const auto path = directory_.path() / "images" / name;
    foundation::testing::writeTestFile(path, bytes);
    return path.string();
  }

  std::shared_ptr<MacOSImageGenerationReferenceAuthorizationStore> images_ =
      std::make_shared<MacOSImageGenerationReferenceAuthorizationStore>(home());
};

TEST_F(AgentRuntimeBusTurnsTest, ATurnStartCarriesTheHostOwnedPartsAndLeavesItsPendingStart) {
  compose();
  start();
  const auto channel = openThreadChannel();
  const auto answer = startTurn(turnJson(R"({"input": [{"type": "text", "text": "hi"}], "clientUserMessageId": "c-1"})"),
                                channel,
                                AgentRuntimeSourceWindowArgument::window({42, "Editor", "org.example.editor"}));
  ASSERT_TRUE(answer) << answer.error().diagnosticCode();
  const auto* sent = answer->find("params");
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent->findString("threadId"), "thread-1");
  const auto& input = *sent->find("input")->ifArray();
  ASSERT_EQ(input.size(), 2u);
  EXPECT_TRUE(isMessageSubmissionTimeItem(input[1]));
  EXPECT_TRUE(sent->find("additionalContext")->find("corvane_talvo_source_window"));

  const auto after = route();
  EXPECT_TRUE(after.turn.pendingTurnContext);
  EXPECT_EQ(after.turn.incomingTurnRequests, 0);
  // The answered turn start holds its thread until the turn completes.
  EXPECT_TRUE(after.turn.activeTurnDeliveryLease);
}

TEST_F(AgentRuntimeBusTurnsTest, TurnStartsRefusedBeforeTheyAreSent) {
  compose();
  start();
  const auto channel = openThreadChannel();
  const std::vector<std::pair<std::string, Payload>> cases{
      {R"([1])", Payload::expectedObject()},
      {R"({"clientUserMessageId": "c"})", Payload::turnInputMustBeArray()},
      {R"({"input": [], "threadId": "other"})", Payload::threadIdentifierMustBeHostOwned()},
      {R"({"input": [], "additionalContext": null})", Payload::additionalContextMustBeHostOwned()},
  };
  for (const auto& [params, payload] : cases) {
    const auto answer = startTurn(turnJson(params), channel, AgentRuntimeSourceWindowArgument::withoutWindow());
    ASSERT_FALSE(answer) << params;
    EXPECT_EQ(answer.error(), AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnStart, payload)) << params;
    EXPECT_EQ(route().turn.incomingTurnRequests, 0) << params;
    EXPECT_FALSE(route().turn.pendingTurnContext) << params;
  }
  EXPECT_TRUE(standInNeverReceived("turn/start", 1));
}

TEST_F(AgentRuntimeBusTurnsTest, OnlyOneTurnStartIsPendingPerThreadUntilItsDeadline) {
  compose(R"({"rules": [{"on": "request", "method": "turn/start", "times": 1, "do": [{"op": "hold"}]}]})");
  start();
  const auto channel = openThreadChannel();
  auto first = launch(bus_->startTurn(thread_, turnJson(R"({"input": [], "clientUserMessageId": "c-1"})"),
                                      AgentRuntimeSourceWindowArgument::notGiven(), eligibleIntent(), channel,
                                      deadlineIn(30s)));
  ASSERT_TRUE(standInReceived("turn/start"));
  EXPECT_EQ(startTurn(turnJson(R"({"input": []})"), channel).error(), AgentRuntimeBusFailure::turnStartAlreadyPending(thread_));
  EXPECT_TRUE(route().turn.pendingTurnContext) << "the refused start took the first one's pending start away";

  // The first one's answer never comes: past its deadline it may have started a turn, but the thread
  // takes the next message.
  advanceOnceSleeping(1, 30s);
  EXPECT_EQ(collect(first).error(), AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::turnStart, true));
  EXPECT_FALSE(route().turn.pendingTurnContext);
  const auto next = startTurn(turnJson(R"({"input": [], "clientUserMessageId": "c-2"})"), channel);
  ASSERT_TRUE(next) << next.error().diagnosticCode();
  EXPECT_TRUE(standInReceived("\"c-2\""));
}

TEST_F(AgentRuntimeBusTurnsTest, ATurnStartTheRuntimeRefusedIsUndone) {
  composeWithImages(R"({"rules": [{"on": "request", "method": "turn/start", "do": [
    {"op": "respond", "error": {"code": -32600, "message": "no such thread"}}]}]})");
  start();
  const auto channel = openThreadChannel();
  const auto picture = image("a.png");
  const auto answer = startTurn(
      turnJson(R"({"input": [{"type": "localImage", "path": ")" + picture + R"("}], "clientUserMessageId": "c-1"})"),
      channel);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().diagnosticCode(), "serverError.-32600");
  EXPECT_FALSE(route().turn.pendingTurnContext);
  EXPECT_FALSE(images_->pendingReferences(thread_));
  // It may be tried again at once.
  EXPECT_NE(startTurn(turnJson(R"({"input": []})"), channel).error(), AgentRuntimeBusFailure::turnStartAlreadyPending(thread_));
}

TEST_F(AgentRuntimeBusTurnsTest, AThreadIsGivenBackWhenTheTurnStartThatLastUsedItIsUndone) {
  compose(R"({"rules": [
    {"on": "request", "method": "turn/start", "do": [{"op": "hold", "label": "turn"}]},
    {"on": "request", "method": "config/read", "do": [
      {"op": "release", "label": "turn", "error": {"code": -32600, "message": "no such thread"}}, {"op": "respond"}]},
    {"on": "request", "method": "thread/unsubscribe", "do": [{"op": "respond", "result": {"status": "unsubscribed"}}]}]})");
  start();
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto channel = openThreadChannel();
  ASSERT_TRUE(await(bus_->resumeThread(thread_, turnJson(R"({"path": "/p"})"), responses->id(), deadlineIn(30s))));
  auto turn = launch(bus_->startTurn(thread_, turnJson(R"({"input": []})"), AgentRuntimeSourceWindowArgument::notGiven(),
                                     std::nullopt, responses->id(), deadlineIn(30s)));
  ASSERT_TRUE(standInReceived(R"("method":"turn/start")"));
  await(bus_->closeDeliveryChannel(channel, std::nullopt));
  EXPECT_EQ(standInReceivedCount("thread/unsubscribe"), 0) << "the thread was given back under its turn start";

  ASSERT_TRUE(await(bus_->readConfig(responses->id(), deadlineIn(30s))));
  EXPECT_EQ(collect(turn).error().diagnosticCode(), "serverError.-32600");
  EXPECT_TRUE(standInReceived(R"("method":"thread/unsubscribe","params":{"threadId":"thread-1"})"));
}

TEST_F(AgentRuntimeBusTurnsTest, TurnCommandsSignTheRuntimeInWithTheAccountsTokenBeforeTheyAreSent) {
  constexpr std::string_view login = R"("method":"account/login/start")";
  const auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-tests"),
      nullptr);
  // The first three sign-ins are accepted, every later one refused.
  compose(R"({"rules": [
    {"on": "request", "method": "account/login/start", "times": 3, "do": [{"op": "respond", "result": {}}]},
    {"on": "request", "method": "account/login/start", "do": [
      {"op": "respond", "error": {"code": -32000, "message": "refused"}}]}]})",
          [&](AgentRuntimeBus::Dependencies& dependencies) { dependencies.accessTokenProvider = broker; });
  ASSERT_TRUE(await(broker->acceptCredential({"Bearer current", std::nullopt, std::nullopt, std::nullopt})));
  start();
  ASSERT_TRUE(standInReceived(login));
  ASSERT_TRUE(credentialSynchronized());
  const auto channel = openThreadChannel();

  // The runtime lost its sign-in: the turn start pushes the token again first.
  ASSERT_TRUE(await(bus_->signOutRuntimeAccount()));
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [], "clientUserMessageId": "c-1"})"), channel));
  EXPECT_EQ(standInReceivedCount(login), 2);
  const auto received = foundation::testing::readTestFile(standInFile("received.jsonl"));
  EXPECT_LT(received.rfind(login), received.find(R"("method":"turn/start")"));

  // So does a message added to the follow-up queue.
  ASSERT_TRUE(await(bus_->signOutRuntimeAccount()));
  ASSERT_TRUE(await(bus_->addQueuedMessage(thread_, turnJson(R"({"input": [], "clientUserMessageId": "c-2"})"),
                                           channel, deadlineIn(30s), std::nullopt)));
  EXPECT_EQ(standInReceivedCount(login), 3);
  const auto queued = foundation::testing::readTestFile(standInFile("received.jsonl"));
  EXPECT_LT(queued.rfind(login), queued.find(R"("method":"thread/queue/add")"));

  // A sign-in the runtime refuses keeps the steer from being sent.
  ASSERT_TRUE(await(bus_->signOutRuntimeAccount()));
  const auto steer = steerTurn(turnJson(R"({"input": [], "expectedTurnId": "turn-1"})"), channel);
  EXPECT_EQ(steer.error(), AgentRuntimeBusFailure::credentialSynchronizationFailed("serverError.-32000"));
  EXPECT_FALSE(steer.error().requestMayHaveExecuted());
  EXPECT_EQ(standInReceivedCount(login), 4);
  EXPECT_EQ(standInReceivedCount("turn/steer"), 0);
}

// The account service still counts the account as signed in while its token is already gone (a
// sign-out in its last step): the runtime holds no token of it, so no turn is sent on its behalf.
TEST_F(AgentRuntimeBusTurnsTest, ATurnOfAnAccountWhoseTokenIsGoneIsRefusedBeforeItIsSent) {
  const auto broker = std::make_shared<MacOSCorvaneCredentialBroker>(
      io_.get_executor(),
      std::make_shared<MacOSCorvaneCredentialStore>(std::make_shared<platform::SimulatedKeychain>(), "bus-tests"),
      nullptr);
  compose("{}", [&](AgentRuntimeBus::Dependencies& dependencies) {
    dependencies.accessTokenProvider = broker;
    dependencies.corvaneAccounts = std::make_shared<testing::ScriptedCorvaneAccountService>();
  });
  start();
  const auto channel = openThreadChannel();
  const auto missing = await(broker->currentAccessToken());
  ASSERT_FALSE(missing);

  const auto answer = startTurn(turnJson(R"({"input": [], "clientUserMessageId": "c-1"})"), channel);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), AgentRuntimeBusFailure::corvaneAccount(CorvaneAccountServiceFailure::accessToken(missing.error())));
  EXPECT_FALSE(answer.error().requestMayHaveExecuted());
  EXPECT_EQ(standInReceivedCount(R"("method":"turn/start")"), 0);
  EXPECT_FALSE(route().turn.pendingTurnContext);
}

TEST_F(AgentRuntimeBusTurnsTest, ASteerReachesTheRunningTurnAndTheNextTurnStartsAfterIt) {
  compose(R"({"rules": [
    {"on": "request", "method": "turn/start", "do": [{"op": "respond"},
      {"op": "notify", "method": "turn/started", "params": {"threadId": "thread-1", "turn": {"id": "turn-1", "status": "inProgress"}}}]},
    {"on": "request", "method": "config/read", "do": [{"op": "respond"},
      {"op": "notify", "method": "turn/completed", "params": {"threadId": "thread-1", "turn": {"id": "turn-1", "status": "completed"}}}]},
    {"on": "request", "method": "thread/unsubscribe", "do": [{"op": "respond", "result": {"status": "unsubscribed"}}]}]})");
  start();
  const auto responses = openChannel(AgentRuntimeDeliveryScope::runtime());
  const auto channel = openThreadChannel();
  ASSERT_TRUE(await(bus_->resumeThread(thread_, turnJson(R"({"path": "/p"})"), responses->id(), deadlineIn(30s))));
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [], "clientUserMessageId": "c-1"})"), channel));
  const auto running = routeOnce([](const auto& state) { return state.turn.activeTurnID.has_value(); });
  EXPECT_EQ(running.turn.activeTurnID->rawValue(), "turn-1");
  EXPECT_FALSE(running.turn.pendingTurnContext) << "the started turn still counts as a pending turn start";
  EXPECT_TRUE(running.turn.activeTurnDeliveryLease);

  const auto steered = steerTurn(turnJson(R"({"input": [{"type": "text", "text": "more"}], "expectedTurnId": "turn-1"})"),
                                 channel);
  ASSERT_TRUE(steered) << steered.error().diagnosticCode();
  EXPECT_TRUE(steered->find("params")->find("input"));
  // The runtime ends the turn.
  ASSERT_TRUE(await(bus_->readConfig(responses->id(), deadlineIn(30s))));
  const auto ended = routeOnce([](const auto& state) { return !state.turn.activeTurnID; });
  EXPECT_FALSE(ended.turn.activeTurnDeliveryLease);
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [], "clientUserMessageId": "c-2"})"), channel));
  routeOnce([](const auto& state) { return state.turn.activeTurnID.has_value(); });

  // Once the second turn has ended too, the last channel's close gives the thread back.
  ASSERT_TRUE(await(bus_->readConfig(responses->id(), deadlineIn(30s))));
  routeOnce([](const auto& state) { return !state.turn.activeTurnDeliveryLease; });
  await(bus_->closeDeliveryChannel(channel, std::nullopt));
  EXPECT_TRUE(standInReceived(R"("method":"thread/unsubscribe","params":{"threadId":"thread-1"})"));
}

TEST_F(AgentRuntimeBusTurnsTest, LocalImagesAreAuthorisedBeforeTheTurnIsSent) {
  composeWithImages();
  start();
  const auto channel = openThreadChannel();
  const auto missing = (directory_.path() / "images" / "missing.png").string();
  const std::vector<std::pair<std::string, Payload>> refused{
      {R"({"input": [{"type": "localImage"}]})", Payload::invalidAbsolutePath()},
      {R"({"input": [{"type": "localImage", "path": ")" + missing + R"("}]})", Payload::localImageAuthorizationFailed()},
  };
  for (const auto& [params, payload] : refused) {
    EXPECT_EQ(startTurn(turnJson(params), channel).error(),
              AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnStart, payload))
        << params;
    EXPECT_FALSE(route().turn.pendingTurnContext) << params;
  }
  EXPECT_TRUE(standInNeverReceived("turn/start", 1));

  const auto picture = image("b.png");
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [{"type": "localImage", "path": ")" + picture + R"("}]})"), channel));
  const auto staged = images_->pendingReferences(thread_);
  ASSERT_TRUE(staged);
  EXPECT_TRUE(staged->contains(picture));
}

// A stop ends every turn of the runtime: the images authorised for them are no longer given to the
// image tool, whichever runtime comes next.
TEST_F(AgentRuntimeBusTurnsTest, AStopWithdrawsTheImagesAuthorisedForTheRuntimesTurns) {
  composeWithImages();
  start();
  const auto channel = openThreadChannel();
  const auto picture = image("c.png");
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [{"type": "localImage", "path": ")" + picture + R"("}]})"), channel));
  ASSERT_TRUE(images_->pendingReferences(thread_));

  ASSERT_TRUE(await(bus_->stop(AgentRuntimeWorkAvailability::starting())));
  EXPECT_FALSE(images_->pendingReferences(thread_)) << "the stopped runtime's turn keeps its images";
}

TEST_F(AgentRuntimeBusTurnsTest, WithoutAnAuthoriserImagesAreLeftToTheRuntime) {
  compose();
  start();
  const auto channel = openThreadChannel();
  EXPECT_TRUE(startTurn(turnJson(R"({"input": [{"type": "localImage"}]})"), channel));
}

TEST_F(AgentRuntimeBusTurnsTest, ASteerTheRuntimeTookIsNeverReportedAsNotRun) {
  composeWithImages();
  start();
  const auto channel = openThreadChannel();
  // The route knows no running turn: the runtime answered, so the request ran.
  const auto answer = steerTurn(turnJson(R"({"input": [{"type": "text", "text": "more"}], "expectedTurnId": "turn-1"})"),
                                channel);
  EXPECT_EQ(answer.error(), AgentRuntimeBusFailure::unexpectedRequestFailure(AgentRuntimeMethod::turnSteer, true));
  EXPECT_TRUE(standInReceived(R"("method":"turn/steer")"));
  EXPECT_TRUE(standInReceived(R"("threadId":"thread-1")"));
}

TEST_F(AgentRuntimeBusTurnsTest, SteersRefusedBeforeTheyAreSent) {
  composeWithImages();
  start();
  const auto channel = openThreadChannel();
  const std::vector<std::pair<std::string, Payload>> cases{
      {R"("text")", Payload::expectedObject()},
      {R"({"expectedTurnId": "turn-1"})", Payload::turnInputMustBeArray()},
      {R"({"input": [], "threadId": "thread-1"})", Payload::threadIdentifierMustBeHostOwned()},
      {R"({"input": [{"type": "localImage", "path": 7}]})", Payload::invalidAbsolutePath()},
  };
  for (const auto& [params, payload] : cases) {
    EXPECT_EQ(steerTurn(turnJson(params), channel).error(),
              AgentRuntimeBusFailure::invalidPayload(AgentRuntimeMethod::turnSteer, payload))
        << params;
  }
  EXPECT_TRUE(standInNeverReceived("turn/steer", 1));
}

}  // namespace
}  // namespace wayfern
