#include "app/agent_tools/companion_successor/companion_successor_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <string>
#include <vector>

#include "app/agent_tools/companion_successor/companion_successor_attachment_relay.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using Activation = CompanionAgentSuccessorActivationFailure;
using ActivationCase = CompanionAgentSuccessorActivationFailure::Case;
using LivenessCase = ComputerTargetWindowLivenessFailure::Case;

AgentRuntimeDynamicToolCall successorCall(std::string_view arguments, std::string callID = "call_1",
                                          std::optional<std::string> toolNamespace = std::nullopt,
                                          std::string tool = "corvane_talvo_companion_attach_successor") {
  return AgentRuntimeDynamicToolCall{.identity = {VadedRequestID::integer(1), testing::kGeneration, testing::thread("thr_1"),
                                                  testing::turn("turn_1"), std::move(callID)},
                                     .toolNamespace = std::move(toolNamespace),
                                     .tool = std::move(tool),
                                     .arguments = foundation::readJson(arguments).value(),
                                     .visionServiceSelection = std::nullopt};
}

AgentRuntimeDynamicToolResponse jsonAnswer(std::string text, bool success) {
  return {.contentItems = {AgentRuntimeDynamicToolOutputContentItem::inputText(std::move(text))}, .success = success};
}

// The relay hands it over and nothing here asks it: the companion runtime's handler would.
class UnaskedLiveness final : public ComputerTargetWindowLivenessExecuting {
 public:
  boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity) override { co_return std::nullopt; }
};

class CompanionSuccessorDynamicToolDispatcherTest : public ::testing::Test {
 protected:
  AgentRuntimeDynamicToolOutcome answerOf(AgentRuntimeDynamicToolCall call) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), dispatcher_.handle(std::move(call)));
    io_.restart();
    io_.run();
    return future.get();
  }

  // The companion runtime's handler answers `outcome` and records what it was asked.
  void install(CompanionSuccessorAttachmentOutcome outcome) {
    auto installed = foundation::testing::futureOfAwaitable(
        io_.get_executor(),
        relay_->installHandler([this, outcome](CompanionSuccessorAttachmentRequest request,
                                               std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness)
                                   -> boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> {
          requests_.push_back(std::move(request));
          EXPECT_EQ(liveness, liveness_) << "the handler was not given the relay's liveness executor";
          co_return outcome;
        }));
    io_.restart();
    io_.run();
    installed.get();
  }

  boost::asio::io_context io_;
  std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness_ = std::make_shared<UnaskedLiveness>();
  std::shared_ptr<CompanionSuccessorAttachmentRelay> relay_ =
      std::make_shared<CompanionSuccessorAttachmentRelay>(io_.get_executor(), liveness_);
  CompanionSuccessorDynamicToolDispatcher dispatcher_{relay_};
  std::vector<CompanionSuccessorAttachmentRequest> requests_;
};

TEST_F(CompanionSuccessorDynamicToolDispatcherTest, CallsOfOtherToolsAreDeclined) {
  install(WindowIdentity{7, 70});
  for (auto call : {successorCall(R"({"windowId": 7})", "call_1", "corvane_talvo_watch"),
                    successorCall(R"({"windowId": 7})", "call_1", ""),
                    successorCall(R"({"windowId": 7})", "call_1", std::nullopt, "image_gen")}) {
    EXPECT_EQ(answerOf(std::move(call)), std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable));
  }
  EXPECT_TRUE(requests_.empty());
}

TEST_F(CompanionSuccessorDynamicToolDispatcherTest, ArgumentsAndCallIDAreCheckedBeforeTheRelayIsAsked) {
  install(WindowIdentity{7, 70});
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {R"({"windowId": 0})", "call_1"},
      {R"({"windowId": 4294967296})", "call_1"},
      {R"({"windowId": -1})", "call_1"},
      {R"({"windowId": 7.5})", "call_1"},
      {R"({"windowId": 7.0})", "call_1"},
      {R"({"windowId": "7"})", "call_1"},
      {R"({})", "call_1"},
      {R"({"windowId": 7, "reason": "replaced"})", "call_1"},
      {R"({"windowID": 7})", "call_1"},
      {R"([7])", "call_1"},
      {R"(null)", "call_1"},
      {R"({"windowId": 7})", testing::repeated("c", 257)},
      {R"({"windowId": 7})", ""},
  };
  for (const auto& [arguments, callID] : cases) {
    EXPECT_EQ(answerOf(successorCall(arguments, callID)), jsonAnswer(R"({"error":"invalidArguments"})", false))
        << arguments << " with a call id of " << callID.size() << " bytes";
  }
  EXPECT_TRUE(requests_.empty()) << "a refused call reached the companion runtime";
}

TEST_F(CompanionSuccessorDynamicToolDispatcherTest, AnAttachmentOpensTheCompanionOnTheWindowTheTurnNamed) {
  install(WindowIdentity{4294967295u, 4242});
  const auto callID = testing::repeated("c", 256);
  EXPECT_EQ(answerOf(successorCall(R"({"windowId": 4294967295})", callID)),
            jsonAnswer(R"({"status":"companionOpened","windowId":4294967295})", true));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_.front(),
            (CompanionSuccessorAttachmentRequest{
                .scope = {.runtimeGeneration = testing::kGeneration, .threadID = testing::thread("thr_1"), .turnID = testing::turn("turn_1")},
                .windowID = 4294967295u,
                .dynamicToolCallID = AgentDynamicToolCallID::make(callID).value()}));
}

TEST_F(CompanionSuccessorDynamicToolDispatcherTest, WithoutAHandlerEveryValidCallIsUnavailable) {
  EXPECT_EQ(answerOf(successorCall(R"({"windowId": 1})")), jsonAnswer(R"({"error":"companionAttachmentUnavailable"})", false));
  // Nothing could prove the old window closed: the relay does not call the handler.
  const auto blind = std::make_shared<CompanionSuccessorAttachmentRelay>(io_.get_executor(), nullptr);
  auto installed = foundation::testing::futureOfAwaitable(
      io_.get_executor(), blind->installHandler([this](CompanionSuccessorAttachmentRequest request, auto)
                                                   -> boost::asio::awaitable<CompanionSuccessorAttachmentOutcome> {
        requests_.push_back(std::move(request));
        co_return WindowIdentity{1, 10};
      }));
  io_.restart();
  io_.run();
  installed.get();
  CompanionSuccessorDynamicToolDispatcher dispatcher(blind);
  auto answer = foundation::testing::futureOfAwaitable(io_.get_executor(), dispatcher.handle(successorCall(R"({"windowId": 1})")));
  io_.restart();
  io_.run();
  EXPECT_EQ(answer.get(), jsonAnswer(R"({"error":"companionAttachmentUnavailable"})", false));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(CompanionSuccessorDynamicToolDispatcherTest, EveryFailureOfTheCompanionRuntimeIsAnsweredWithItsObject) {
  const std::vector<std::pair<CompanionSuccessorAttachmentExecutionFailure, std::string>> cases = {
      {CompanionSuccessorAttachmentExecutionFailure::unavailable(), R"({"error":"companionAttachmentUnavailable"})"},
      {{Activation::of(ActivationCase::predecessorBindingMissing)}, R"({"error":"predecessorBindingMissing"})"},
      {{Activation::of(ActivationCase::predecessorWindowStillExists)}, R"({"error":"predecessorWindowStillExists"})"},
      {{Activation::of(ActivationCase::recoveryDescriptor)}, R"({"error":"successorRecoveryEvidenceUnavailable"})"},
      {{Activation::of(ActivationCase::successorWindowQueryFailed)}, R"({"error":"successorWindowQueryFailed"})"},
      {{Activation::successorWindowUnavailable(4294967295u)}, R"({"error":"successorWindowUnavailable","windowId":4294967295})"},
      {{Activation::of(ActivationCase::destinationBoundToOtherThread)}, R"({"error":"successorBoundToOtherThread"})"},
      {{Activation::of(ActivationCase::successorBindingRollback)}, R"({"error":"successorBindingRollbackFailure"})"},
      {{Activation::of(ActivationCase::bindingStore)}, R"({"error":"successorBindingStoreFailure"})"},
      {{Activation::of(ActivationCase::requestFactory)}, R"({"error":"successorConversationCompositionFailure"})"},
      {{Activation::of(ActivationCase::registry)}, R"({"error":"successorActivationRegistryFailure"})"},
      {{Activation::of(ActivationCase::existingActivationNotActive)}, R"({"error":"successorActivationNotActive"})"},
      {{Activation::of(ActivationCase::activation)}, R"({"error":"successorActivationFailure"})"},
      {{Activation::predecessorLiveness({.kind = LivenessCase::closureAccessibilityAmbiguous, .identity = {12, 340}, .count = 2})},
       R"({"count":2,"error":"targetClosureAccessibilityAmbiguous","pid":340,"windowId":12})"},
      {{Activation::predecessorLiveness({.kind = LivenessCase::identityMismatch, .identity = {12, 340}, .actualProcessID = 341})},
       R"({"actualPid":341,"error":"targetWindowIdentityMismatch","expectedPid":340,"windowId":12})"},
  };
  for (const auto& [failure, answer] : cases) {
    install(std::unexpected(failure));
    EXPECT_EQ(answerOf(successorCall(R"({"windowId": 9})")), jsonAnswer(answer, false)) << answer;
  }
  EXPECT_EQ(requests_.size(), cases.size()) << "each failure came from the handler, asked once";
}

}  // namespace
}  // namespace wayfern
