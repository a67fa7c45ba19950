#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "app/companion/hosts/testing/switch_controller_fixture.hpp"

namespace companion_hosts_tests {
namespace {

using namespace std::chrono_literals;
using Outcome = CompanionConversationNewTaskRequestOutcome;

class ComposerFocusTest : public ::testing::Test, public SwitchControllerWorld {};

TEST_F(ComposerFocusTest, AnUnboundPageIsFocusedOnceItsDocumentIsReadyWithoutATransition) {
  for (const bool readyAlready : {false, true}) {
    SCOPED_TRACE(readyAlready ? "ready before the request" : "ready after the request");
    SwitchControllerWorld t;
    auto shown = std::make_shared<ScriptedConversationItem>();
    if (readyAlready) shown->reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
    t.open(shown);
    EXPECT_EQ(t.controller->requestNewTask(), Outcome::alreadyUnbound);
    EXPECT_TRUE(t.items->newTaskPages.empty());
    EXPECT_TRUE(t.stateIs<State::idle>());
    EXPECT_EQ(t.focusProcesses, std::vector<std::int32_t>{windowInstance().identity.processID});
    EXPECT_EQ(shown->hasNewTaskReplacementReadinessHandler(), !readyAlready);
    if (!readyAlready) shown->reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
    t.settle();
    ASSERT_EQ(shown->calls.focusRequests.size(), 1u);
    EXPECT_EQ(shown->calls.focusRequests[0], t.focusRequests[0]);
  }
}

TEST_F(ComposerFocusTest, APendingFocusEndsWithoutFocusingWhenSomethingComesFirst) {
  struct Case {
    const char* name;
    std::function<void(SwitchControllerWorld&)> interrupt;
  };
  const std::vector<Case> cases = {
      {"the 3 s passed", [](SwitchControllerWorld& t) { t.advance(3s); } },
      {"another thread picked", [](SwitchControllerWorld& t) { t.controller->switchToThread(thread("thr_other")); }},
      {"the page's document failed",
       [](SwitchControllerWorld& t) {
         t.first->reportReadiness(ConversationDocumentReadinessOutcome::failed(ConversationWebItemFailure::documentNotReady()));
       }},
      {"the controller detached",
       [](SwitchControllerWorld& t) { t.host->retireCurrentItem("host-user-close-succeeded"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchControllerWorld t;
    t.open(std::make_shared<ScriptedConversationItem>());
    ASSERT_EQ(t.controller->requestNewTask(), Outcome::alreadyUnbound);
    t.advance(2900ms);
    EXPECT_TRUE(t.controller->hasComposerFocusRequest());
    c.interrupt(t);
    t.settle();
    EXPECT_FALSE(t.controller->hasComposerFocusRequest());
    EXPECT_TRUE(t.focusRequests[0]->isCancelled);
    // A readiness that comes now focuses nothing.
    t.first->reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
    t.settle();
    EXPECT_TRUE(t.first->calls.focusRequests.empty());
  }
}

TEST_F(ComposerFocusTest, ASecondRequestCancelsTheFirstBeforeMakingItsOwn) {
  open(std::make_shared<ScriptedConversationItem>());
  ASSERT_EQ(controller->requestNewTask(), Outcome::alreadyUnbound);
  ASSERT_EQ(controller->requestNewTask(), Outcome::alreadyUnbound);
  ASSERT_EQ(focusRequests.size(), 2u);
  EXPECT_TRUE(focusRequests[0]->isCancelled);
  EXPECT_FALSE(focusRequests[1]->isCancelled);
  first->reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
  settle();
  ASSERT_EQ(first->calls.focusRequests.size(), 1u);
  EXPECT_EQ(first->calls.focusRequests[0], focusRequests[1]);
}

TEST_F(ComposerFocusTest, ATransitionThatOutlastsTheRequestFocusesNothing) {
  open(std::make_shared<ScriptedConversationItem>(thread("thr_first")));
  ASSERT_EQ(controller->requestNewTask(), Outcome::started);
  settle();
  auto& replacement = *items->newTaskPages.back();
  first->calls.startRequests[0](ConversationNewTaskPresentationStartResult::succeeded());
  first->reportPrepared();
  advance(3s);  // the request and the transition both expire
  EXPECT_FALSE(controller->hasComposerFocusRequest());
  replacement.reportReadiness(ConversationDocumentReadinessOutcome::succeeded());
  settle();
  EXPECT_TRUE(replacement.calls.focusRequests.empty());
  EXPECT_EQ(host->currentItem(), first);
}

}  // namespace
}  // namespace companion_hosts_tests
