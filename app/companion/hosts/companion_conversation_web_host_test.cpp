#include "app/companion/hosts/companion_conversation_web_host.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/companion/hosts/testing/scripted_conversation_item.hpp"

namespace companion_hosts_tests {
namespace {

using Outcome = CompanionConversationNewTaskRequestOutcome;

class RecordingSwitching final : public CompanionConversationSwitching {
 public:
  Outcome requestNewTask() override {
    ++newTaskRequests;
    return Outcome::started;
  }
  void detach() override { ++detaches; }
  int newTaskRequests = 0;
  int detaches = 0;
};

std::vector<std::string> kEndSteps(const std::string& reason) {
  return {"readiness:documentNotCurrent", "resume:threadResumeObservationEnded", "abandon", "teardown:" + reason};
}

// One host over two scripted pages, recording what its observers see.
struct HostWorld {
  HostWorld() {
    host = CompanionConversationWebHost::make(CompanionActivationID{foundation::Uuid::random()}, first);
    host->addObserver([this](CompanionConversationWebHost::Property property) {
      seen.push_back(property == CompanionConversationWebHost::Property::currentItem
                         ? "current:" + host->currentItem()->webItemID().text() + ":" +
                               (first->calls.endReason ? *first->calls.endReason : "live")
                         : std::string("staged"));
    });
  }
  std::shared_ptr<ScriptedConversationItem> first = std::make_shared<ScriptedConversationItem>();
  std::shared_ptr<ScriptedConversationItem> second = std::make_shared<ScriptedConversationItem>();
  std::shared_ptr<CompanionConversationWebHost> host;
  std::vector<std::string> seen;
};

class ConversationWebHostTest : public ::testing::Test, public HostWorld {};

TEST_F(ConversationWebHostTest, EveryWayAnItemLeavesEndsItWithTheFourStepsAndItsReason) {
  struct Case {
    const char* name;
    std::function<void(HostWorld&)> act;
    bool firstLeaves;  // otherwise the second (staged) item leaves
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"promoted away",
       [](HostWorld& t) {
         t.host->stageItem(t.second);
         t.host->promoteStagedItem(t.second->webItemID());
       },
       true, "staged-item-promoted"},
      {"discarded",
       [](HostWorld& t) {
         t.host->stageItem(t.second);
         t.host->discardStagedItem();
       },
       false, "staged-item-discarded"},
      {"replaced", [](HostWorld& t) { t.host->replaceCurrentItem(t.second); }, true,
       "current-item-replaced"},
      {"retired", [](HostWorld& t) { t.host->retireCurrentItem("host-user-close-succeeded"); }, true,
       "host-user-close-succeeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostWorld t;
    c.act(t);
    auto& leaving = c.firstLeaves ? *t.first : *t.second;
    auto& staying = c.firstLeaves ? *t.second : *t.first;
    EXPECT_EQ(leaving.calls.events, kEndSteps(c.reason));
    EXPECT_TRUE(staying.calls.events.empty());
    EXPECT_EQ(t.host->presentedItems().size(), 1u);
  }
}

TEST_F(ConversationWebHostTest, EachHostGetsAFreshIdentifier) {
  const auto other = CompanionConversationWebHost::make(CompanionActivationID{foundation::Uuid::random()}, second);
  EXPECT_NE(host->hostID(), other->hostID());
}

TEST_F(ConversationWebHostTest, PresentedItemsListTheCurrentItemFirstAndTheStagedOneOnlyWhileStaged) {
  EXPECT_EQ(host->presentedItems(), std::vector<CompanionConversationWebHost::Item>{first});
  host->stageItem(second);
  EXPECT_EQ(host->presentedItems(), (std::vector<CompanionConversationWebHost::Item>{first, second}));
  host->promoteStagedItem(second->webItemID());
  EXPECT_EQ(host->presentedItems(), std::vector<CompanionConversationWebHost::Item>{second});
  EXPECT_EQ(host->stagedItem(), nullptr);
}

TEST_F(ConversationWebHostTest, PromotionShowsTheNewItemBeforeTheOldDocumentIsTornDown) {
  host->stageItem(second);
  host->promoteStagedItem(second->webItemID());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "staged");
  EXPECT_EQ(seen[1], "current:" + second->webItemID().text() + ":live");
  EXPECT_EQ(seen[2], "staged");
  EXPECT_EQ(first->calls.endReason, "staged-item-promoted");
}

TEST_F(ConversationWebHostTest, ReplacingTheCurrentItemWithItselfDiscardsTheStagedItemOnly) {
  host->stageItem(second);
  seen.clear();
  host->replaceCurrentItem(first);
  EXPECT_EQ(second->calls.events, kEndSteps("staged-item-discarded"));
  EXPECT_TRUE(first->calls.events.empty());
  EXPECT_EQ(host->currentItem(), first);
  EXPECT_EQ(seen, std::vector<std::string>{"staged"});  // the current item did not change
}

TEST_F(ConversationWebHostTest, RetiringEndsTheStagedItemFirstDetachesOnceAndKeepsTheCurrentItem) {
  auto controller = std::make_shared<RecordingSwitching>();
  host->attachSwitchController(controller);
  host->stageItem(second);
  host->retireCurrentItem("host-coordinator-failed", "the coordinator's failure");
  EXPECT_EQ(controller->detaches, 1);
  EXPECT_EQ(second->calls.events, kEndSteps("staged-item-discarded"));
  EXPECT_EQ(first->calls.events.back(), "teardown:host-coordinator-failed:the coordinator's failure");
  EXPECT_EQ(host->currentItem(), first);
  EXPECT_FALSE(host->hasSwitchController());

  host->retireCurrentItem("host-coordinator-failed");
  EXPECT_EQ(controller->detaches, 1);
  EXPECT_EQ(first->calls.events.back(), "teardown:host-coordinator-failed");
}

TEST_F(ConversationWebHostTest, OnlyTheCurrentItemOfALiveHostWithAControllerGetsANewTask) {
  auto controller = std::make_shared<RecordingSwitching>();
  ASSERT_TRUE(first->newConversationHandler);
  EXPECT_EQ(first->newConversationHandler(), Outcome::blocked);  // no controller yet

  host->attachSwitchController(controller);
  EXPECT_EQ(first->newConversationHandler(), Outcome::started);
  host->stageItem(second);
  ASSERT_TRUE(second->newConversationHandler);
  EXPECT_EQ(second->newConversationHandler(), Outcome::blocked);  // the staged item
  EXPECT_EQ(controller->newTaskRequests, 1);

  auto handler = first->newConversationHandler;
  host.reset();  // an item outliving its host
  EXPECT_EQ(handler(), Outcome::blocked);
  EXPECT_EQ(controller->newTaskRequests, 1);
}

// What the mascot toggle reaches through the hosting interface: the controller while one is attached,
// and nothing once retiring the page let it go.
TEST_F(ConversationWebHostTest, ANewTaskAskedOfTheHostGoesToItsControllerOnlyWhileAttached) {
  CompanionConversationHosting& hosting = *host;
  EXPECT_EQ(hosting.requestNewTask(), Outcome::blocked);
  auto controller = std::make_shared<RecordingSwitching>();
  host->attachSwitchController(controller);
  EXPECT_EQ(hosting.requestNewTask(), Outcome::started);
  EXPECT_EQ(controller->newTaskRequests, 1);
  hosting.retireCurrentItem("host-user-close-succeeded");
  EXPECT_EQ(hosting.requestNewTask(), Outcome::blocked);
  EXPECT_EQ(controller->newTaskRequests, 1);
}

TEST_F(ConversationWebHostTest, AReadinessWaitOnAnItemThatLeavesIsAnsweredDocumentNotCurrent) {
  std::vector<std::string> answers;
  second->setNewTaskReplacementReadinessHandler(
      [&answers](const ConversationWebItemID&, const ConversationDocumentReadinessOutcome& outcome) {
        answers.push_back(outcome.failure ? outcome.failure->code() : "ready");
      });
  host->stageItem(second);
  host->discardStagedItem();
  EXPECT_EQ(answers, std::vector<std::string>{"documentNotCurrent"});
}

}  // namespace
}  // namespace companion_hosts_tests
