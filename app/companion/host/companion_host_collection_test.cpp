// The host collection: its set of activations follows the installed hosts, one conversation host serves
// one activation, a host leaves only when it has ended, and every refusal changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/host/testing/companion_host_harness.hpp"
#include "app/companion/registry/testing/registry_test_samples.hpp"

namespace wayfern {
namespace {

using companion_host_testing::CompanionHostHarness;
using Error = CompanionHostCollectionError;
using HostLifecycle = CompanionHostLifecycle;
namespace samples = companion_registry_samples;

// A conversation host whose identity the test chooses and may change: the one way to make the
// collection's index disagree with its hosts. In-process, so no boundary to test across.
class ChosenIdentityConversation final : public CompanionConversationHosting {
 public:
  ChosenIdentityConversation(CompanionConversationHostID hostID, CompanionActivationID activationID)
      : hostID_(hostID), activationID_(activationID) {}
  const CompanionConversationHostID& hostID() const override { return hostID_; }
  const CompanionActivationID& activationID() const override { return activationID_; }
  std::optional<ThreadID> currentThreadID() const override { return std::nullopt; }
  void retireCurrentItem(const std::string& reason, std::optional<std::string>) override { endings.push_back(reason); }
  CompanionConversationNewTaskRequestOutcome requestNewTask() override {
    return CompanionConversationNewTaskRequestOutcome::blocked;
  }

  CompanionConversationHostID hostID_;
  CompanionActivationID activationID_;
  std::vector<std::string> endings;
};

CompanionConversationHostID hostIDNumbered(int number) { return {samples::numbered(0xC0, number)}; }

// The collection with an observer counting its announcements.
struct ObservedCollection {
  ObservedCollection() {
    collection.addActivationIDsObserver([this] { ++announcements; });
  }
  CompanionHostCollection collection;
  int announcements = 0;
};

TEST(CompanionHostCollectionTest, InstalledHostsAreFoundAndAnnouncedOnceEach) {
  CompanionHostHarness world;
  ObservedCollection observed;
  auto& collection = observed.collection;
  auto first = world.makeHost();
  auto second = world.makeHostForAnotherActivation(
      samples::activation(2), CompanionConversationWebHost::make(samples::activation(2), std::make_shared<CompanionHostHarness::Page>()));

  ASSERT_TRUE(collection.installHost(first, world.claim()).has_value());
  EXPECT_EQ(observed.announcements, 1);
  ASSERT_TRUE(collection.installHost(second, second->claimIdentity()).has_value());
  EXPECT_EQ(observed.announcements, 2);
  EXPECT_EQ(collection.activationIDs(),
            (CompanionHostCollection::ActivationIDs{world.context.activationID, samples::activation(2)}));
  EXPECT_EQ(collection.host(world.context.activationID), first);
  EXPECT_EQ(collection.host(samples::activation(2)), second);
  EXPECT_EQ(collection.host(samples::activation(3)), std::unexpected(Error::hostMissing(samples::activation(3))));
  EXPECT_EQ(observed.announcements, 2) << "lookups announce nothing";
}

TEST(CompanionHostCollectionTest, RefusedInstallationsChangeNothing) {
  CompanionHostHarness world;
  ObservedCollection observed;
  auto& collection = observed.collection;
  auto installed = world.makeHost();
  ASSERT_TRUE(collection.installHost(installed, world.claim()).has_value());
  ASSERT_TRUE(world.run(installed->start()).has_value());
  const auto before = collection.activationIDs();
  observed.announcements = 0;

  // Another host of the same activation, over the same conversation host.
  auto again = world.makeHost();
  CompanionActivationClaim otherClaim = world.claim();
  otherClaim.activationID = samples::activation(5);
  auto sharedConversation = std::make_shared<ChosenIdentityConversation>(world.conversation->hostID(), samples::activation(6));
  auto sharing = world.makeHostForAnotherActivation(samples::activation(6), sharedConversation);

  struct Case {
    std::string name;
    std::shared_ptr<CompanionHost> host;
    CompanionActivationClaim claim;
    Error expected;
  };
  const std::vector<Case> cases{
      {"composed for another claim", again, otherClaim,
       Error::claimMismatch(samples::activation(5), world.context.activationID)},
      {"its activation has a host", again, world.claim(),
       Error::hostAlreadyInstalled(world.context.activationID, HostLifecycle::active)},
      {"its conversation host serves another activation", sharing, sharing->claimIdentity(),
       Error::conversationHostOccupied(world.conversation->hostID(), world.context.activationID)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collection.installHost(c.host, c.claim), std::unexpected(c.expected));
    EXPECT_EQ(collection.activationIDs(), before);
    EXPECT_EQ(collection.host(world.context.activationID), installed);
    EXPECT_EQ(collection.host(samples::activation(6)), std::unexpected(Error::hostMissing(samples::activation(6))));
    EXPECT_EQ(observed.announcements, 0);
  }
}

TEST(CompanionHostCollectionTest, AHostLeavesOnlyOnceItHasEnded) {
  struct Case {
    std::string name;
    void (*bring)(CompanionHostHarness&, CompanionHost&);
    std::optional<HostLifecycle> refusedIn;  // none: the removal succeeds
  };
  const std::vector<Case> cases{
      {"inactive", [](CompanionHostHarness&, CompanionHost&) {}, HostLifecycle::inactive},
      {"active", [](CompanionHostHarness& w, CompanionHost& h) { ASSERT_TRUE(w.run(h.start()).has_value()); },
       HostLifecycle::active},
      {"cancelled before start", [](CompanionHostHarness&, CompanionHost& h) { ASSERT_TRUE(h.cancelBeforeStart()); },
       std::nullopt},
      {"stopped", [](CompanionHostHarness& w, CompanionHost& h) {
         ASSERT_TRUE(w.run(h.start()).has_value());
         ASSERT_TRUE(w.run(h.stop()).has_value());
       },
       std::nullopt},
      {"failed to start",
       [](CompanionHostHarness& w, CompanionHost& h) {
         w.sources.pointer->subscriptions.answerNext(
             std::unexpected(PrimaryPointerInteractionFailure::globalMonitorRegistrationFailed));
         ASSERT_FALSE(w.run(h.start()).has_value());
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionHostHarness world;
    ObservedCollection observed;
    auto& collection = observed.collection;
    auto host = world.makeHost();
    ASSERT_TRUE(collection.installHost(host, world.claim()).has_value());
    c.bring(world, *host);
    const CompanionActivationID id = world.context.activationID;
    auto removed = collection.removeHost(id);
    if (c.refusedIn) {
      EXPECT_EQ(removed, std::unexpected(Error::removalBeforeTerminal(id, *c.refusedIn)));
      EXPECT_EQ(collection.activationIDs(), CompanionHostCollection::ActivationIDs{id});
      EXPECT_EQ(collection.host(id), host);
      EXPECT_EQ(observed.announcements, 1);
      continue;
    }
    EXPECT_EQ(removed, host);
    EXPECT_EQ(collection.activationIDs(), CompanionHostCollection::ActivationIDs{});
    EXPECT_EQ(observed.announcements, 2);
    EXPECT_EQ(collection.removeHost(id), std::unexpected(Error::hostMissing(id)));
    // The conversation host is free again: a new host over it for the same activation installs.
    auto successor = CompanionHost::make(world.parts(world.claim()));
    ASSERT_TRUE(successor.has_value());
    EXPECT_TRUE(collection.installHost(*successor, world.claim()).has_value());
  }
}

TEST(CompanionHostCollectionTest, AnIndexThatNamesAnotherActivationKeepsTheHostInstalled) {
  CompanionHostHarness world;
  ObservedCollection observed;
  auto& collection = observed.collection;
  auto first = std::make_shared<ChosenIdentityConversation>(hostIDNumbered(1), samples::activation(11));
  auto second = std::make_shared<ChosenIdentityConversation>(hostIDNumbered(2), samples::activation(12));
  auto firstHost = world.makeHostForAnotherActivation(samples::activation(11), first);
  auto secondHost = world.makeHostForAnotherActivation(samples::activation(12), second);
  ASSERT_TRUE(collection.installHost(firstHost, firstHost->claimIdentity()).has_value());
  ASSERT_TRUE(collection.installHost(secondHost, secondHost->claimIdentity()).has_value());
  ASSERT_TRUE(firstHost->cancelBeforeStart().has_value());

  struct Case {
    std::string name;
    CompanionConversationHostID shownID;
    std::optional<CompanionActivationID> indexed;
  };
  const std::vector<Case> cases{
      {"indexed for the other activation", hostIDNumbered(2), samples::activation(12)},
      {"not indexed at all", hostIDNumbered(3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first->hostID_ = c.shownID;
    observed.announcements = 0;
    EXPECT_EQ(collection.removeHost(samples::activation(11)),
              std::unexpected(Error::conversationHostIndexCorrupted(c.shownID, samples::activation(11), c.indexed)));
    EXPECT_EQ(collection.host(samples::activation(11)), firstHost);
    EXPECT_EQ(collection.activationIDs(),
              (CompanionHostCollection::ActivationIDs{samples::activation(11), samples::activation(12)}));
    EXPECT_EQ(observed.announcements, 0);
  }
  first->hostID_ = hostIDNumbered(1);
  EXPECT_EQ(collection.removeHost(samples::activation(11)), firstHost);
}

// The collection is the last owner of a removed host: once it lets go, the coordinator and the
// conversation host go with it, and the panel's interaction handler, which holds the coordinator weakly,
// does nothing.
TEST(CompanionHostCollectionTest, ARemovedHostTakesItsPartsWithItAndLaterInteractionsDoNothing) {
  CompanionHostHarness world;
  CompanionHostCollection collection;
  auto host = world.makeHost();
  ASSERT_TRUE(collection.installHost(host, world.claim()).has_value());
  ASSERT_TRUE(world.run(host->start()).has_value());
  auto closeRequests = std::make_shared<int>(0);
  world.coordinator->setCloseRequestHandler([closeRequests](CompanionActivationID) { ++*closeRequests; });
  const auto interact = world.coordinator->panelInteractionHandler();
  interact(CompanionPanelInteraction::closeRequested{});
  world.poll();
  const int whileInstalled = *closeRequests;
  EXPECT_EQ(whileInstalled, 1) << "a close request reaches the owner while the coordinator runs";
  ASSERT_TRUE(world.run(host->stop()).has_value());

  std::weak_ptr<CompanionPresentationCoordinator> coordinator = world.coordinator;
  std::weak_ptr<CompanionConversationWebHost> conversation = world.conversation;
  world.coordinator.reset();
  world.conversation.reset();
  host.reset();
  EXPECT_FALSE(coordinator.expired()) << "the installed host still holds its parts";
  ASSERT_TRUE(collection.removeHost(world.context.activationID).has_value());
  world.poll();
  EXPECT_TRUE(coordinator.expired());
  EXPECT_TRUE(conversation.expired());

  interact(CompanionPanelInteraction::closeRequested{});
  world.poll();
  EXPECT_EQ(*closeRequests, whileInstalled);
  EXPECT_EQ(world.endings(), std::vector<std::string>{"host-user-close-succeeded"});
}

}  // namespace
}  // namespace wayfern
