#pragma once
// For the shutdown's tests with open companions: the real activation services on the io_context and
// virtual clock of the host harness, and companions opened on it as the activation opens them: each a real host over a
// presentation coordinator of its own (among the presentation tests' fakes, observing a target of its
// own) and a real web conversation host on a scripted page, installed, started and committed active.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/companion/host/testing/companion_host_harness.hpp"
#include "app/companion/runtime/testing/real_activation_services.hpp"

namespace wayfern::companion_runtime_testing {

struct OpenCompanion {
  CompanionActivationID activationID;
  std::shared_ptr<companion_presentation_testing::CompanionObservedTarget> target;
  std::shared_ptr<companion_host_testing::CompanionHostHarness::Page> page;
  std::shared_ptr<CompanionHost> host;

  // The reasons the page was ended with, each once per ending.
  std::vector<std::string> endings() const {
    std::vector<std::string> ended;
    for (const std::string& event : page->calls.events) {
      if (event.starts_with("teardown:")) ended.push_back(event.substr(std::string("teardown:").size()));
    }
    return ended;
  }
};

class RuntimeCompanionsWorld : public companion_host_testing::CompanionHostHarness {
 public:
  ~RuntimeCompanionsWorld() {
    opened_.clear();
    services_.controller.reset();
    poll();
  }

  // A companion on `window`, running and active.
  OpenCompanion openCompanion(const CompanionActivationID& activationID, WindowIdentity window) {
    auto observed = std::make_shared<companion_presentation_testing::CompanionObservedTarget>(
        io.get_executor(), clock, window, window.processID);
    const CompanionActivationContext itsContext{activationID, SurfaceID::random(), window};
    Coordinator::Collaborators itsCollaborators = collaborators();
    itsCollaborators.activationContext = itsContext;
    itsCollaborators.sources.controller = observed->controller;
    itsCollaborators.sources.applicationActivationSource = observed->activation;
    itsCollaborators.surface = std::make_shared<CompanionSurfaceModel>(itsContext.surfaceID);
    itsCollaborators.executionGate = std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
        itsContext.surfaceID, itsContext.targetContextID(), observed->controller->observationID(), window});
    auto itsPage = std::make_shared<Page>();
    const CompanionActivationReservation reserved{CompanionThreadAssociation::unbound{}, activationID, window,
                                                  itsContext.surfaceID};
    auto claim = run(registry_.reserve(reserved));
    EXPECT_TRUE(claim.has_value());
    auto made = CompanionHost::make({*claim, Coordinator::make(io.get_executor(), clock, std::move(itsCollaborators)),
                                     CompanionConversationWebHost::make(activationID, itsPage), nullptr, std::nullopt});
    EXPECT_TRUE(made.has_value());
    EXPECT_TRUE(hosts_.installHost(*made, *claim).has_value());
    EXPECT_TRUE(run((*made)->start()).has_value());
    EXPECT_TRUE(run(registry_.commitActive(activationID)).has_value());
    opened_.push_back({activationID, observed, itsPage, *made});
    return opened_.back();
  }

  std::optional<CompanionActivationClaim> claimOf(const CompanionActivationID& activationID) {
    auto claim = run(registry_.claimForActivation(activationID));
    if (!claim) return std::nullopt;
    return *claim;
  }

  RealActivationServices services_{io.get_executor(), clock};
  CompanionActivationRegistry& registry_ = services_.registry;
  CompanionHostCollection& hosts_ = services_.hosts;
  std::shared_ptr<CompanionActivationController>& controller_ = services_.controller;

 private:
  std::vector<OpenCompanion> opened_;
};

}  // namespace wayfern::companion_runtime_testing
