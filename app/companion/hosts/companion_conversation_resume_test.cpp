#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/companion/hosts/testing/switch_controller_fixture.hpp"

namespace companion_hosts_tests {
namespace {

using Result = CompanionConversationBindingSwitchResult;

CompanionThreadBinding associationOf(const ThreadWindowBindingSnapshot& snapshot) {
  return {CompanionWindowBindingID{snapshot.id}, snapshot.revision, snapshot.threadID};
}

// A binding of the companion's window to `text`, written to the store as an earlier switch left it.
CreateThreadWindowBindingCommand storedCommand(std::string_view text) {
  return {kBindingA,
          thread(text),
          ThreadWindowBindingRelation::supporting(),
          ThreadWindowBindingCreationSource::userConfirmed(),
          editorDescriptor(),
          {ThreadWindowBindingEvidence::userConfirmed(), ThreadWindowBindingEvidence::currentWindowInstance(windowInstance())},
          kCapturedAt};
}

class ResumeWorld : public SwitchControllerWorld {
 public:
  // Picks `text` in the history and runs until its page is shown and waits for its resume.
  ScriptedItemFactory::ResumePage pick(std::string_view text) {
    const auto before = items->resumePages.size();
    controller->switchToThread(thread(text));
    runUntil([&] { return items->resumePages.size() > before && stateIs<State::resuming>(); }, "the resume page");
    return items->resumePages.back();
  }
  void report(const ScriptedItemFactory::ResumePage& page, ConversationThreadResumeOutcome outcome) {
    await(page.monitor->finish(std::move(outcome)));
    settle();
  }
  void reportResumed(const ScriptedItemFactory::ResumePage& page, std::string_view text) {
    report(page, ConversationThreadResumeOutcome::succeeded(thread(text)));
  }
};

class ConversationResumeTest : public ::testing::Test, public ResumeWorld {};

TEST_F(ConversationResumeTest, PickingTheShownThreadIsReadyAtOnceWithoutWritingAnything) {
  open(std::make_shared<ScriptedConversationItem>(thread("thr_first")));
  controller->switchToThread(thread("thr_first"));
  EXPECT_TRUE(stateIs<State::ready>());
  EXPECT_FALSE(controller->retryOperation());
  EXPECT_EQ(completed, std::vector<std::string>{"thr_first"});
  settle();
  EXPECT_TRUE(items->resumePages.empty());
  EXPECT_TRUE(storedFor("thr_first").empty());
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::unbound{}));
}

TEST_F(ConversationResumeTest, AResumedThreadIsBoundByANewBindingOrByATransferFromTheHeldOne) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "bound claim" : "unbound claim");
    ResumeWorld t;
    std::optional<CompanionThreadBinding> heldBinding;
    if (held) {
      auto stored = t.await(t.store.createBinding(storedCommand("thr_first")));
      ASSERT_TRUE(stored);
      heldBinding = associationOf(*stored);
    }
    t.open(std::make_shared<ScriptedConversationItem>(held ? std::optional(thread("thr_first")) : std::nullopt),
           heldBinding);
    t.controller->switchToThread(thread("thr_second"));
    EXPECT_TRUE(t.stateIs<State::persistingBinding>());
    EXPECT_TRUE(t.first->conversationReplacementInProgress());
    auto page = t.pick("thr_second");
    EXPECT_EQ(t.host->currentItem(), page.item);
    EXPECT_EQ(t.first->calls.endReason, "current-item-replaced");

    t.reportResumed(page, "thr_second");
    t.runUntil([&] { return t.stateIs<State::ready>(); }, "the binding written");
    EXPECT_EQ(t.completed, std::vector<std::string>{"thr_second"});
    const auto written = t.storedFor("thr_second");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].relation, ThreadWindowBindingRelation::supporting());
    EXPECT_EQ(written[0].creationSource, ThreadWindowBindingCreationSource::userConfirmed());
    EXPECT_EQ(written[0].evidence,
              (std::vector{ThreadWindowBindingEvidence::userConfirmed(),
                           ThreadWindowBindingEvidence::currentWindowInstance(windowInstance())}));
    EXPECT_EQ(t.association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(written[0])}));
    if (held) {
      const auto former = t.storedFor("thr_first");
      ASSERT_EQ(former.size(), 1u);
      EXPECT_EQ(former[0].lifecycle, ThreadWindowBindingLifecycle::retired);
    }
  }
}

TEST_F(ConversationResumeTest, EachResumeFailureIsRecordedWithARetryOfTheResume) {
  struct Case {
    const char* name;
    bool claimed;
    std::optional<ConversationThreadResumeOutcome> outcome;  // none: the claim is missing
    std::string expectedCode;
  };
  const std::vector<Case> cases = {
      {"claim missing", false, std::nullopt, "claimMissing"},
      {"another thread resumed", true, ConversationThreadResumeOutcome::succeeded(thread("thr_other")), "threadRequired"},
      {"page failed", true, ConversationThreadResumeOutcome::failed(ConversationWebItemFailure::documentNotReady()),
       "documentNotReady"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResumeWorld t;
    t.open(std::make_shared<ScriptedConversationItem>(), std::nullopt, c.claimed);
    t.controller->switchToThread(thread("thr_second"));
    if (c.outcome) t.report(t.pick("thr_second"), *c.outcome);
    t.runUntil([&] { return t.stateIs<State::failed>(); }, "the failure");
    const auto& failure = t.failedState().failure.value;
    std::string code;
    if (const auto* claim = std::get_if<SwitchFailure::activationClaim>(&failure)) code = std::string(claim->failure.code());
    if (const auto* resume = std::get_if<SwitchFailure::resume>(&failure)) code = resume->failure.code();
    EXPECT_EQ(code, c.expectedCode);
    EXPECT_TRUE(t.retryIs<Retry::resume>());
    // Cleared on the page shown when the resume began, where no resume page replaced it.
    if (!c.claimed) {
      EXPECT_FALSE(t.first->conversationReplacementInProgress());
    }
    EXPECT_TRUE(t.storedFor("thr_second").empty());
  }
}

TEST_F(ConversationResumeTest, APageThatFailsAndThenResumesStillBindsTheThread) {
  open(std::make_shared<ScriptedConversationItem>());
  auto page = pick("thr_second");
  report(page, ConversationThreadResumeOutcome::failed(ConversationWebItemFailure::documentNotReady()));
  EXPECT_TRUE(stateIs<State::failed>());
  reportResumed(page, "thr_second");
  runUntil([&] { return stateIs<State::ready>(); }, "the binding written");
  EXPECT_EQ(storedFor("thr_second").size(), 1u);
  EXPECT_FALSE(controller->retryOperation());
}

TEST_F(ConversationResumeTest, AStaleResumeChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(ResumeWorld&)> supersede;
    bool expectSecondThreadReady;
  };
  const std::vector<Case> cases = {
      {"another thread picked", [](ResumeWorld& t) { t.reportResumed(t.pick("thr_third"), "thr_third"); },
       true},
      {"controller detached", [](ResumeWorld& t) { t.host->retireCurrentItem("host-user-close-succeeded"); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResumeWorld t;
    t.open(std::make_shared<ScriptedConversationItem>());
    auto stale = t.pick("thr_second");
    c.supersede(t);
    t.settle();
    const auto stateBefore = t.controller->state();
    t.reportResumed(stale, "thr_second");
    t.settle();
    EXPECT_TRUE(t.storedFor("thr_second").empty());
    if (c.expectSecondThreadReady) {
      EXPECT_EQ(t.controller->state(), State(State::ready{thread("thr_third")}));
      EXPECT_EQ(t.completed, std::vector<std::string>{"thr_third"});
    } else {
      EXPECT_EQ(t.controller->state(), stateBefore);
      EXPECT_TRUE(t.completed.empty());
    }
  }
}

TEST_F(ConversationResumeTest, ARefusedWriteIsRetriedWithTheIdenticalBinding) {
  // The claim holds binding A at revision 0; the store has revised it since.
  auto stored = await(store.createBinding(storedCommand("thr_first")));
  ASSERT_TRUE(stored);
  ASSERT_TRUE(await(store.reviseBinding({stored->id, stored->revision, stored->relation, stored->recoveryDescriptor,
                                         stored->evidence, kLater})));
  open(std::make_shared<ScriptedConversationItem>(thread("thr_first")), associationOf(*stored));
  reportResumed(pick("thr_second"), "thr_second");
  runUntil([&] { return stateIs<State::failed>(); }, "the refused write");
  ASSERT_TRUE(std::holds_alternative<SwitchFailure::bindingPersistence>(failedState().failure.value));
  ASSERT_TRUE(retryIs<Retry::persist>());
  const auto plan = std::get<Retry::persist>(controller->retryOperation()->value).plan;

  controller->retry();
  EXPECT_TRUE(stateIs<State::persistingBinding>());
  runUntil([&] { return stateIs<State::failed>(); }, "the refused write again");
  ASSERT_TRUE(retryIs<Retry::persist>());
  const auto again = std::get<Retry::persist>(controller->retryOperation()->value).plan;
  EXPECT_EQ(again.replacement.id, plan.replacement.id);
  EXPECT_EQ(again.replacement.committedAt, plan.replacement.committedAt);
  EXPECT_TRUE(storedFor("thr_second").empty());
}

TEST_F(ConversationResumeTest, ARegistryRefusalKeepsTheBindingRefusesOtherThreadsAndRetriesOnlyTheRegistry) {
  open(std::make_shared<ScriptedConversationItem>(), std::nullopt, /*claimed=*/true, /*committed=*/false);
  reportResumed(pick("thr_second"), "thr_second");
  runUntil([&] { return stateIs<State::failed>(); }, "the registry refusal");
  ASSERT_TRUE(std::holds_alternative<SwitchFailure::registryAfterBindingPersistence>(failedState().failure.value));
  ASSERT_TRUE(retryIs<Retry::registry>());
  EXPECT_TRUE(controller->hasPendingRegistryAssociation());
  const auto written = storedFor("thr_second");
  ASSERT_EQ(written.size(), 1u);

  controller->switchToThread(thread("thr_third"));  // refused while the registry step is owed
  settle();
  EXPECT_EQ(items->resumePages.size(), 1u);

  ASSERT_TRUE(await(registry.commitActive(kActivation)));
  controller->retry();
  runUntil([&] { return stateIs<State::ready>(); }, "the registry step repeated");
  EXPECT_FALSE(controller->hasPendingRegistryAssociation());
  EXPECT_EQ(storedFor("thr_second"), written);  // nothing written twice
  EXPECT_EQ(association(), CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(written[0])}));
  EXPECT_EQ(completed, std::vector<std::string>{"thr_second"});
}

TEST_F(ConversationResumeTest, TheNextSwitchRepairsAPendingRegistryAssociationFirst) {
  open(std::make_shared<ScriptedConversationItem>(), std::nullopt, true, /*committed=*/false);
  reportResumed(pick("thr_second"), "thr_second");
  runUntil([&] { return stateIs<State::failed>(); }, "the registry refusal");

  // A new task is not refused; its settlement repeats the registry step, which fails again.
  EXPECT_EQ(controller->requestNewTask(), CompanionConversationNewTaskRequestOutcome::started);
  auto& incumbent = shownPage();
  runUntil([&] { return !incumbent.calls.restoreRequests.empty(); }, "the failed transition's restore");
  EXPECT_TRUE(controller->hasPendingRegistryAssociation());
  incumbent.calls.restoreRequests[0](ConversationNewTaskPresentationRestoreResult::succeeded());
  ASSERT_TRUE(stateIs<State::failed>());
  const auto* transition = std::get_if<SwitchFailure::newTaskTransition>(&failedState().failure.value);
  ASSERT_NE(transition, nullptr);
  ASSERT_EQ(transition->failure.kind(), CompanionNewTaskTransitionFailure::Case::presentation);
  const auto& pageFailure = std::get<ConversationWebItemFailure>(transition->failure.payload());
  EXPECT_EQ(pageFailure.kind(), ConversationWebItemFailure::Case::firstMessage);
  // The failure names the binding the store kept and why the registry refused it.
  const auto& repairFailure = std::get<ConversationFirstMessageCoordinatorFailure>(pageFailure.payload());
  EXPECT_EQ(repairFailure.kind,
            ConversationFirstMessageCoordinatorFailure::Case::activationAssociationAfterBindingPersisted);
  EXPECT_EQ(repairFailure.threadID, std::optional<std::string>("thr_second"));
  EXPECT_EQ(repairFailure.bindingID, storedFor("thr_second")[0].id.rawValue.text());
  ASSERT_TRUE(repairFailure.companionRefusal.has_value());
  EXPECT_FALSE(repairFailure.companionRefusal->code.empty());
  EXPECT_TRUE(incumbent.calls.startRequests.empty());  // the page was never asked to prepare

  // Once the registry takes it, the retried new task repairs the association and goes on.
  ASSERT_TRUE(await(registry.commitActive(kActivation)));
  controller->retry();
  runUntil([&] { return !incumbent.calls.startRequests.empty(); }, "the incumbent asked to prepare");
  EXPECT_FALSE(controller->hasPendingRegistryAssociation());
  EXPECT_EQ(association(),
            CompanionThreadAssociation(CompanionThreadAssociation::bound{associationOf(storedFor("thr_second")[0])}));
}

}  // namespace
}  // namespace companion_hosts_tests
