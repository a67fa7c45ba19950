#include "app/shell/composition/companion_successor/companion_successor_attachment_handler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using Error = CompanionAgentSuccessorActivationError;
using PostBinding = CompanionAgentSuccessorPostBindingFailure;
using LivenessCase = ComputerTargetWindowLivenessFailure::Case;

class UnaskedLiveness final : public ComputerTargetWindowLivenessExecuting {
 public:
  boost::asio::awaitable<ComputerTargetWindowLivenessOutcome> execute(WindowIdentity) override { co_return std::nullopt; }
};

// The coordinator's side: answers `outcome`, recording what it was asked and on which thread.
class RecordingCoordinator final : public CompanionAgentSuccessorActivating {
 public:
  explicit RecordingCoordinator(CompanionAgentSuccessorActivationOutcome outcome) : outcome_(std::move(outcome)) {}
  boost::asio::awaitable<CompanionAgentSuccessorActivationOutcome> activateSuccessor(
      CompanionAgentSuccessorActivationRequest request,
      std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) override {
    requests.push_back(std::move(request));
    livenessGiven = std::move(liveness);
    calledOn = std::this_thread::get_id();
    co_return outcome_;
  }
  std::vector<CompanionAgentSuccessorActivationRequest> requests;
  std::shared_ptr<ComputerTargetWindowLivenessExecuting> livenessGiven;
  std::optional<std::thread::id> calledOn;

 private:
  CompanionAgentSuccessorActivationOutcome outcome_;
};

// The relay's caller on a thread of its own, the coordinator on the test's main context.
class ShellCompanionSuccessorAttachmentHandlerTest : public ::testing::Test {
 protected:
  // Through the successor tool's relay, as the agent's call reaches it.
  CompanionSuccessorAttachmentOutcome handle(const std::shared_ptr<CompanionAgentSuccessorActivating>& coordinator) {
    auto handler = std::make_shared<CompanionSuccessorAttachmentHandler>(main_.get_executor(), coordinator);
    auto installing = foundation::testing::futureOfAwaitable(
        caller_.get_executor(), relay_->installHandler(CompanionSuccessorAttachmentHandler::installable(std::move(handler))));
    auto answer = foundation::testing::futureOfAwaitable(caller_.get_executor(), relay_->execute(request_));
    caller_.restart();
    std::jthread callerThread([this] { caller_.run(); });
    EXPECT_TRUE(foundation::testing::runIoContextUntil(
        main_, [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        foundation::testing::kWaitLimit));
    installing.get();
    return answer.get();
  }

  const CompanionSuccessorAttachmentRequest request_{
      .scope = {.runtimeGeneration = testing::kGeneration, .threadID = testing::thread("thr_1"), .turnID = testing::turn("turn_1")},
      .windowID = 77,
      .dynamicToolCallID = *AgentDynamicToolCallID::make("call_1")};
  const std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness_ = std::make_shared<UnaskedLiveness>();
  boost::asio::io_context main_;
  boost::asio::io_context caller_;
  const std::shared_ptr<CompanionSuccessorAttachmentRelay> relay_ =
      std::make_shared<CompanionSuccessorAttachmentRelay>(caller_.get_executor(), liveness_);
};

TEST_F(ShellCompanionSuccessorAttachmentHandlerTest, TheCoordinatorIsAskedOnTheMainContextWithTheCallersRequest) {
  const auto coordinator = std::make_shared<RecordingCoordinator>(WindowIdentity{77, 4242});
  EXPECT_EQ(handle(coordinator), (CompanionSuccessorAttachmentOutcome{WindowIdentity{77, 4242}}));
  ASSERT_EQ(coordinator->requests.size(), 1u);
  EXPECT_EQ(coordinator->requests[0], (CompanionAgentSuccessorActivationRequest{
                                          testing::thread("thr_1"), 77, *AgentDynamicToolCallID::make("call_1")}));
  EXPECT_EQ(coordinator->livenessGiven, liveness_);
  EXPECT_EQ(coordinator->calledOn, std::this_thread::get_id()) << "the coordinator ran off the main context";
}

TEST_F(ShellCompanionSuccessorAttachmentHandlerTest, AGoneCoordinatorIsUnavailableAndAFailureKeepsItsCase) {
  std::weak_ptr<RecordingCoordinator> gone;
  {
    const auto coordinator = std::make_shared<RecordingCoordinator>(WindowIdentity{77, 4242});
    gone = coordinator;
  }
  EXPECT_EQ(handle(gone.lock()), std::unexpected(CompanionSuccessorAttachmentExecutionFailure::unavailable()));

  const auto failing = std::make_shared<RecordingCoordinator>(std::unexpected(Error::predecessorWindowStillExists()));
  EXPECT_EQ(handle(failing), std::unexpected(CompanionSuccessorAttachmentExecutionFailure::application(
                                 CompanionAgentSuccessorActivationFailure::of(
                                     CompanionAgentSuccessorActivationFailure::Case::predecessorWindowStillExists))));
}

// Waits on the main context before it answers, as the real coordinator waits on the store and the registry.
class WaitingCoordinator final : public CompanionAgentSuccessorActivating {
 public:
  boost::asio::awaitable<CompanionAgentSuccessorActivationOutcome> activateSuccessor(
      CompanionAgentSuccessorActivationRequest, std::shared_ptr<ComputerTargetWindowLivenessExecuting>) override {
    started = true;
    boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(100));
    co_await wait.async_wait(boost::asio::use_awaitable);
    finished = true;
    co_return WindowIdentity{77, 4242};
  }
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;
};

// The runtime cancels a call's task when it stops or the turn ends; an activation under way still runs
// to its end, so that a successor binding it made is either used or retired, never left half done.
TEST_F(ShellCompanionSuccessorAttachmentHandlerTest, ACancelledCallLetsTheActivationUnderWayFinish) {
  const auto coordinator = std::make_shared<WaitingCoordinator>();
  const auto installed = CompanionSuccessorAttachmentHandler::installable(
      std::make_shared<CompanionSuccessorAttachmentHandler>(main_.get_executor(), coordinator));
  boost::asio::cancellation_signal cancel;
  std::atomic<bool> callerEnded = false;
  boost::asio::co_spawn(caller_, installed(request_, liveness_),
                        boost::asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr, auto) { callerEnded = true; }));
  std::jthread callerThread([this] { caller_.run(); });
  ASSERT_TRUE(foundation::testing::runIoContextUntil(main_, [&] { return coordinator->started.load(); },
                                                     foundation::testing::kWaitLimit));
  boost::asio::post(caller_, [&] { cancel.emit(boost::asio::cancellation_type::all); });
  ASSERT_TRUE(foundation::testing::runIoContextUntil(main_, [&] { return callerEnded.load(); }, kWaitLimit));
  EXPECT_TRUE(coordinator->finished) << "the cancellation cut the activation short";
}

// What the agent reads of each failure: its code, the window number of an unavailable successor, and a
// liveness failure's own object; no other cause reaches the answer.
TEST(ShellCompanionSuccessorToolFailure, EachCaseRendersItsCodeAndNoOtherPayload) {
  const auto store = ThreadWindowBindingStoreFailure(ThreadWindowBindingStoreFailure::RevisionMismatch{
      ThreadWindowBindingID::fresh(), ThreadWindowBindingRevision{0}, ThreadWindowBindingRevision{1}});
  const auto factory = CompanionActivationRequestFactoryFailure::historyScope(ConversationHistoryApplicationIdentifierFailure::empty);
  const auto registry = CompanionActivationRegistryError::claimMissing(CompanionActivationID{foundation::Uuid::random()});
  const auto controller = CompanionActivationControllerFailure::registry(registry);
  const std::vector<std::pair<Error, std::string>> cases = {
      {Error::successorWindowQueryFailed(), R"({"error":"successorWindowQueryFailed"})"},
      {Error::successorWindowUnavailable(4294967295u), R"({"error":"successorWindowUnavailable","windowId":4294967295})"},
      {Error::registry(registry), R"({"error":"successorActivationRegistryFailure"})"},
      {Error::existingActivationNotActive(CompanionActivationClaimLifecycle::cleanupReady{}),
       R"({"error":"successorActivationNotActive"})"},
      {Error::destinationBoundToOtherThread(), R"({"error":"successorBoundToOtherThread"})"},
      {Error::recoveryDescriptor(MacOSCompanionRecoveryDescriptorProviderFailure::applicationMissing{{5, 6}}),
       R"({"error":"successorRecoveryEvidenceUnavailable"})"},
      {Error::bindingStore(store), R"({"error":"successorBindingStoreFailure"})"},
      {Error::predecessorBindingMissing(), R"({"error":"predecessorBindingMissing"})"},
      {Error::predecessorLiveness({.kind = LivenessCase::identityMismatch, .identity = {12, 340}, .actualProcessID = 341}),
       R"({"actualPid":341,"error":"targetWindowIdentityMismatch","expectedPid":340,"windowId":12})"},
      {Error::predecessorLiveness({.kind = LivenessCase::cancelled, .identity = {12, 340}}),
       R"({"error":"targetLivenessCancelled","pid":340,"windowId":12})"},
      {Error::predecessorWindowStillExists(), R"({"error":"predecessorWindowStillExists"})"},
      {Error::requestFactory(factory), R"({"error":"successorConversationCompositionFailure"})"},
      {Error::activation(controller), R"({"error":"successorActivationFailure"})"},
      {Error::successorBindingRollback(PostBinding::activation(controller), store),
       R"({"error":"successorBindingRollbackFailure"})"},
  };
  for (const auto& [error, rendered] : cases) {
    EXPECT_EQ(foundation::writeJson(successorToolFailure(error).code()).value(), rendered) << error.code();
  }
}

}  // namespace
}  // namespace wayfern
