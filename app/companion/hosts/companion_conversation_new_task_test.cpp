#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/hosts/testing/switch_controller_fixture.hpp"

namespace companion_hosts_tests {
namespace {

using namespace std::chrono_literals;
using Outcome = CompanionConversationNewTaskRequestOutcome;
using TransitionFailure = CompanionNewTaskTransitionFailure;

class NewTaskWorld : public SwitchControllerWorld {
 public:
  // A companion on a page bound to "thr_first", with a new task requested and its staging under way.
  void requestFromBoundPage() {
    open(std::make_shared<ScriptedConversationItem>(thread("thr_first")));
    ASSERT_EQ(controller->requestNewTask(), Outcome::started);
    settle();
  }
  ScriptedConversationItem& replacement() const { return *items->newTaskPages.back(); }
  void acceptPreparing() {
    ASSERT_EQ(first->calls.startRequests.size(), 1u);
    first->calls.startRequests[0](ConversationNewTaskPresentationStartResult::succeeded());
  }
  const TransitionFailure& recordedTransitionFailure() const {
    return std::get<SwitchFailure::newTaskTransition>(failedState().failure.value).failure;
  }
};

class NewTaskTest : public ::testing::Test, public NewTaskWorld {};

TEST_F(NewTaskTest, BothSidesReadyWithinTheDeadlineSwapThePagesAndFocusTheNewComposer) {
  requestFromBoundPage();
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  EXPECT_TRUE(first->conversationReplacementInProgress());
  ASSERT_EQ(host->stagedItem().get(), &replacement());
  acceptPreparing();
  first->reportPrepared();
  advance(2900ms);
  replacement().reportReadiness(ConversationDocumentReadinessOutcome::succeeded());

  EXPECT_TRUE(stateIs<State::idle>());  // the new task has no thread yet
  EXPECT_FALSE(controller->retryOperation());
  EXPECT_EQ(host->currentItem().get(), &replacement());
  EXPECT_EQ(first->calls.endReason, "staged-item-promoted");
  settle();
  ASSERT_EQ(replacement().calls.focusRequests.size(), 1u);
  EXPECT_EQ(focusProcesses, std::vector<std::int32_t>{windowInstance().identity.processID});
  replacement().calls.focusCompletions[0](ConversationComposerFocusResult::focused());
  settle();
  EXPECT_FALSE(controller->hasComposerFocusRequest());
  advance(1s);  // the transition's deadline passed: nothing happens
  EXPECT_TRUE(stateIs<State::idle>());
}

TEST_F(NewTaskTest, AReplacementReadyBeforeItsHandlerCompletesItsSideAtOnce) {
  items->readyBeforeHandler = true;
  requestFromBoundPage();
  EXPECT_FALSE(replacement().hasNewTaskReplacementReadinessHandler());
  acceptPreparing();
  first->reportPrepared();
  EXPECT_TRUE(stateIs<State::idle>());
  EXPECT_EQ(host->currentItem().get(), &replacement());
}

TEST_F(NewTaskTest, AFailedTransitionDiscardsTheReplacementRestoresTheIncumbentAndStoresANewTaskRetry) {
  struct Case {
    const char* name;
    std::function<void(NewTaskWorld&)> fail;
    std::function<bool(const TransitionFailure&)> expected;
  };
  const std::vector<Case> cases = {
      {"incumbent prepared, replacement silent",
       [](NewTaskWorld& t) {
         t.acceptPreparing();
         t.first->reportPrepared();
         t.advance(3s);
       },
       [](const TransitionFailure& f) { return f == TransitionFailure::deadlineExceeded(false, true); }},
      {"replacement ready, incumbent silent",
       [](NewTaskWorld& t) {
         t.replacement().reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
         t.advance(3s);
       },
       [](const TransitionFailure& f) { return f == TransitionFailure::deadlineExceeded(true, false); }},
      {"both silent", [](NewTaskWorld& t) { t.advance(3s); },
       [](const TransitionFailure& f) { return f == TransitionFailure::deadlineExceeded(true, true); }},
      {"replacement document failed after the incumbent prepared",
       [](NewTaskWorld& t) {
         t.acceptPreparing();
         t.first->reportPrepared();
         t.replacement().reportReadiness(
             ConversationDocumentReadinessOutcome::failed(ConversationWebItemFailure::documentNotReady()));
       },
       [](const TransitionFailure& f) {
         return f == TransitionFailure::presentation(ConversationWebItemFailure::documentNotReady());
       }},
      {"incumbent refused to prepare",
       [](NewTaskWorld& t) {
         t.first->calls.startRequests[0](ConversationNewTaskPresentationStartResult::failed(
             ConversationWebItemFailure::presentationTransitionDeliveryFailed()));
       },
       [](const TransitionFailure& f) {
         return f == TransitionFailure::presentation(ConversationWebItemFailure::presentationTransitionDeliveryFailed());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewTaskWorld t;
    t.requestFromBoundPage();
    auto& staged = t.replacement();
    t.advance(2900ms);
    EXPECT_TRUE(t.stateIs<State::preparingNewTask>());
    c.fail(t);
    EXPECT_TRUE(t.stateIs<State::preparingNewTask>());  // until the incumbent answers
    EXPECT_EQ(staged.calls.endReason, "staged-item-discarded");
    EXPECT_EQ(t.host->stagedItem(), nullptr);
    EXPECT_EQ(t.host->currentItem(), t.first);
    EXPECT_FALSE(t.controller->hasComposerFocusRequest());
    ASSERT_EQ(t.first->calls.restoreRequests.size(), 1u);
    t.first->calls.restoreRequests[0](ConversationNewTaskPresentationRestoreResult::succeeded());
    ASSERT_TRUE(t.stateIs<State::failed>());
    EXPECT_TRUE(c.expected(t.recordedTransitionFailure()));
    EXPECT_TRUE(t.retryIs<Retry::newTask>());
    EXPECT_FALSE(t.first->conversationReplacementInProgress());
    // A late report of the discarded page changes nothing.
    t.first->reportPrepared();
    t.advance(3s);
    EXPECT_TRUE(t.stateIs<State::failed>());
  }
}

TEST_F(NewTaskTest, TheNewTaskRetryStartsAFreshTransition) {
  requestFromBoundPage();
  advance(3s);
  first->calls.restoreRequests[0](ConversationNewTaskPresentationRestoreResult::succeeded());
  ASSERT_TRUE(retryIs<Retry::newTask>());
  controller->retry();
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  EXPECT_EQ(items->newTaskPages.size(), 2u);
  EXPECT_EQ(host->stagedItem().get(), &replacement());
}

TEST_F(NewTaskTest, ARestoreThatNeverAnswersBlocksNewTasksUntilItsRetryRestores) {
  requestFromBoundPage();
  advance(3s);
  ASSERT_EQ(first->calls.restoreRequests.size(), 1u);
  advance(3s);
  ASSERT_TRUE(stateIs<State::failed>());
  const auto* restore = std::get_if<SwitchFailure::newTaskPresentationRestore>(&failedState().failure.value);
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->original, TransitionFailure::deadlineExceeded(true, true));
  EXPECT_EQ(restore->restoration, ConversationWebItemFailure::presentationTransitionDeadlineExceeded());
  ASSERT_TRUE(retryIs<Retry::restoreNewTaskPresentation>());
  EXPECT_TRUE(first->conversationReplacementInProgress());

  first->calls.restoreRequests[0](ConversationNewTaskPresentationRestoreResult::succeeded());  // too late
  EXPECT_TRUE(stateIs<State::failed>());
  EXPECT_EQ(controller->requestNewTask(), Outcome::blocked);
  EXPECT_FALSE(controller->state().blocksConversationSwitch());

  controller->retry();
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  ASSERT_EQ(first->calls.restoreRequests.size(), 2u);
  first->calls.restoreRequests[1](ConversationNewTaskPresentationRestoreResult::succeeded());
  EXPECT_EQ(controller->state(), State(State::ready{thread("thr_first")}));
  EXPECT_FALSE(controller->retryOperation());
  EXPECT_FALSE(first->conversationReplacementInProgress());
  advance(3s);  // the retry's deadline was cancelled
  EXPECT_TRUE(stateIs<State::ready>());
}

TEST_F(NewTaskTest, WhileATransitionRunsEveryOtherSwitchIsRefused) {
  requestFromBoundPage();
  EXPECT_EQ(controller->requestNewTask(), Outcome::blocked);
  controller->switchToThread(thread("thr_second"));
  controller->retry();
  settle();
  EXPECT_TRUE(items->resumePages.empty());
  EXPECT_EQ(items->newTaskPages.size(), 1u);
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
}

TEST_F(NewTaskTest, APageWithAMutationInFlightGetsNoNewTask) {
  auto shown = std::make_shared<ScriptedConversationItem>(thread("thr_first"));
  shown->script.mutationActive = true;
  open(shown);
  EXPECT_EQ(controller->requestNewTask(), Outcome::blocked);
  EXPECT_TRUE(focusProcesses.empty());
  EXPECT_TRUE(items->newTaskPages.empty());
}

TEST_F(NewTaskTest, ThePagesOwnRequestForANewConversationStartsTheTransition) {
  open(std::make_shared<ScriptedConversationItem>(thread("thr_first")));
  ASSERT_TRUE(first->newConversationHandler);
  EXPECT_EQ(first->newConversationHandler(), Outcome::started);
  EXPECT_TRUE(stateIs<State::preparingNewTask>());
  ASSERT_TRUE(replacement().newConversationHandler);
  EXPECT_EQ(replacement().newConversationHandler(), Outcome::blocked);  // the staged page
}

TEST_F(NewTaskTest, DetachingEndsTheTransitionAtOnce) {
  requestFromBoundPage();
  auto& staged = replacement();
  host->retireCurrentItem("host-user-close-succeeded");
  EXPECT_EQ(staged.calls.endReason, "staged-item-discarded");
  EXPECT_FALSE(first->preparedHandler);
  EXPECT_FALSE(staged.hasNewTaskReplacementReadinessHandler());
  advance(6s);
  EXPECT_TRUE(first->calls.restoreRequests.empty());
  EXPECT_TRUE(stateIs<State::preparingNewTask>());  // detaching changes no state
}

}  // namespace
}  // namespace companion_hosts_tests
