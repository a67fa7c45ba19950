#include <gtest/gtest.h>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/testing/thread_command_fixture.hpp"
#include "app/agent_runtime/infrastructure/turn_input/message_submission_time.hpp"
#include "app/agent_tools/image_generation/macos_image_generation_reference_authorization_store.hpp"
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
      std::make_shared<MacOSImageGenerationReferenceAuthorizationStore>();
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
  EXPECT_TRUE(after.pendingTurnContext);
  EXPECT_EQ(after.incomingTurnRequests, 0);
  // The answered turn start holds its thread until the turn completes.
  EXPECT_TRUE(after.activeTurnDeliveryLease);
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
    EXPECT_EQ(route().incomingTurnRequests, 0) << params;
    EXPECT_FALSE(route().pendingTurnContext) << params;
  }
  EXPECT_FALSE(standInReceived("turn/start", 1));
}

TEST_F(AgentRuntimeBusTurnsTest, OnlyOneTurnStartIsPendingPerThread) {
  compose(R"({"rules": [{"on": "request", "method": "turn/start", "do": [{"op": "hold"}]}]})");
  start();
  const auto channel = openThreadChannel();
  auto first = launch(bus_->startTurn(thread_, turnJson(R"({"input": [], "clientUserMessageId": "c-1"})"),
                                      AgentRuntimeSourceWindowArgument::notGiven(), eligibleIntent(), channel,
                                      deadlineIn(30s)));
  ASSERT_TRUE(standInReceived("turn/start"));
  EXPECT_EQ(startTurn(turnJson(R"({"input": []})"), channel).error(), AgentRuntimeBusFailure::turnStartAlreadyPending(thread_));
  EXPECT_TRUE(route().pendingTurnContext) << "the refused start took the first one's pending start away";

  // The first one's answer never comes: past its deadline it may have started a turn, which keeps
  // what was set up for it.
  advanceOnceSleeping(1, 30s);
  EXPECT_EQ(collect(first).error(), AgentRuntimeBusFailure::deadlineExceeded(AgentRuntimeMethod::turnStart, true));
  EXPECT_TRUE(route().pendingTurnContext);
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
  EXPECT_FALSE(route().pendingTurnContext);
  EXPECT_FALSE(images_->pendingReferences(thread_));
  // It may be tried again at once.
  EXPECT_NE(startTurn(turnJson(R"({"input": []})"), channel).error(), AgentRuntimeBusFailure::turnStartAlreadyPending(thread_));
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
    EXPECT_FALSE(route().pendingTurnContext) << params;
  }
  EXPECT_FALSE(standInReceived("turn/start", 1));

  const auto picture = image("b.png");
  ASSERT_TRUE(startTurn(turnJson(R"({"input": [{"type": "localImage", "path": ")" + picture + R"("}]})"), channel));
  const auto staged = images_->pendingReferences(thread_);
  ASSERT_TRUE(staged);
  EXPECT_TRUE(staged->contains(picture));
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
  EXPECT_FALSE(standInReceived("turn/steer", 1));
}

}  // namespace
}  // namespace wayfern
