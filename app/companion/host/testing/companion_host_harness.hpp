#pragma once
// A real CompanionHost over the presentation coordinator of CompanionCoordinatorHarness (its fakes, its
// io_context and virtual clock) and a real CompanionConversationWebHost on a scripted page, for the tests
// of the host, the collection and the activation controller. The claim is reserved for the harness's
// activation, surface and target window; a test that reserves it in a real registry takes `reservation()`.
//
//   CompanionHostHarness world;
//   auto host = world.makeHost();                 // inactive, over a coordinator built now
//   world.run(host->start());
//   EXPECT_EQ(world.endReasons(), (std::vector<std::string>{}));
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/host/companion_host.hpp"
#include "app/companion/host/testing/recording_preparation_relay.hpp"
#include "app/companion/hosts/companion_conversation_web_host.hpp"
#include "app/companion/hosts/testing/scripted_conversation_item.hpp"
#include "app/companion/presentation/testing/companion_coordinator_harness.hpp"

namespace wayfern::companion_host_testing {

class CompanionHostHarness : public companion_presentation_testing::CompanionCoordinatorHarness {
 public:
  using Page = companion_hosts_tests::ScriptedConversationItem;

  // The page shows `thread` and the claim is bound to it when given; both have none otherwise.
  explicit CompanionHostHarness(const std::optional<CompanionThreadBinding>& thread = std::nullopt)
      : page(std::make_shared<Page>(thread ? std::optional<ThreadID>(thread->threadID) : std::nullopt)),
        conversation(CompanionConversationWebHost::make(context.activationID, page)) {
    if (thread) threadAssociation = CompanionThreadAssociation::bound{*thread};
  }

  // What a registry reserves for this harness's coordinator.
  CompanionActivationReservation reservation() const {
    return {threadAssociation, context.activationID, context.resolvedIdentity, context.surfaceID};
  }
  CompanionActivationClaim claim() const { return CompanionActivationClaim::reservedFor(reservation()); }
  // The submission source of a companion on this harness's target, which the host registers once started.
  AgentCompanionSubmissionSource submissionSource() const {
    return {context.activationID, context.resolvedIdentity, "Browser", "org.example.browser"};
  }

  // The parts as the test left them, over the coordinator (built now unless the test built it).
  CompanionHost::Parts parts(const CompanionActivationClaim& forClaim) {
    if (!coordinator) build();
    return {forClaim, coordinator, conversation, relay, preparationSource};
  }
  std::shared_ptr<CompanionHost> makeHost(const CompanionActivationClaim& forClaim) {
    auto made = CompanionHost::make(parts(forClaim));
    EXPECT_TRUE(made.has_value()) << made.error().text();
    return made ? *made : nullptr;
  }
  std::shared_ptr<CompanionHost> makeHost() { return makeHost(claim()); }
  // A host for another activation on the same target and surface, over a coordinator of its own that
  // shares this harness's fakes: for tests that hold several hosts and start none but this one's.
  std::shared_ptr<CompanionHost> makeHostForAnotherActivation(
      const CompanionActivationID& activationID, std::shared_ptr<CompanionConversationHosting> itsConversation) {
    Coordinator::Collaborators itsCollaborators = collaborators();
    itsCollaborators.activationContext.activationID = activationID;
    CompanionActivationClaim itsClaim = claim();
    itsClaim.activationID = activationID;
    auto made = CompanionHost::make({itsClaim, Coordinator::make(io.get_executor(), clock, std::move(itsCollaborators)),
                                     std::move(itsConversation), relay, std::nullopt});
    EXPECT_TRUE(made.has_value()) << made.error().text();
    return made ? *made : nullptr;
  }

  // The reasons the page was ended with, each once per ending, with its detail after a colon.
  std::vector<std::string> endings() const {
    std::vector<std::string> ended;
    for (const std::string& event : page->calls.events) {
      if (event.starts_with("teardown:")) ended.push_back(event.substr(std::string("teardown:").size()));
    }
    return ended;
  }

  CompanionThreadAssociation threadAssociation = CompanionThreadAssociation::unbound{};
  std::shared_ptr<Page> page;
  std::shared_ptr<CompanionConversationWebHost> conversation;
  std::shared_ptr<RecordingPreparationRelay> relay = std::make_shared<RecordingPreparationRelay>();
  std::optional<AgentCompanionSubmissionSource> preparationSource = submissionSource();
};

}  // namespace wayfern::companion_host_testing
