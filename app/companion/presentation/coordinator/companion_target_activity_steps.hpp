#pragma once
// The coordinator's steps for its target's activity (focus, application activation and its display, the
// once-a-second verification), for activating the target and for the panel's interactions. They are the
// coordinator's own operations, kept out of its header; only its sources of these concerns include this.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "foundation/concurrency/shared_outcome.hpp"

namespace wayfern {

struct CompanionTargetActivitySteps {
  using Coordinator = CompanionPresentationCoordinator;
  using WeakCoordinator = std::weak_ptr<Coordinator>;
  using VerificationFailure = CompanionTargetActivityVerificationFailure;

  // Focused window and application activation (companion_presentation_coordinator_activity.cpp).
  // Resolves the display of the process's frontmost eligible window, or with `byProcess` false of `focused`.
  static boost::asio::awaitable<void> resolveApplicationActivationDisplay(Coordinator& self, std::int32_t processID,
                                                                          WindowIdentity focused, bool byProcess);
  // The activated window is on the companion's display; a resolution under way no longer applies.
  static void markCompanionDisplay(Coordinator& self);
  // Applies the target application state again, unless a space change holds the panel.
  static void reapplyTargetApplicationState(Coordinator& self);

  // A press on the target (companion_presentation_coordinator_pointer.cpp).
  static boost::asio::awaitable<void> beginTargetPointerInteraction(Coordinator& self,
                                                                    PrimaryPointerInteractionEvent event);

  // Activation (companion_presentation_coordinator_activation.cpp).
  // Returns once no foreground input of the agent goes to another window (at once when none does): the
  // target's activation and the panel's keyboard would take that input on its way.
  static boost::asio::awaitable<void> foregroundInputEnded();
  static CompanionTargetActivationRequest activationRequest(const Coordinator& self, const WindowSnapshotToken& token);
  // The target is frontmost with its window focused, on the companion's display, and active.
  static void recordTargetActive(Coordinator& self);
  // After the activator succeeded: the presenter shows the target active, the panel is made key if asked.
  static CompanionPresentationStep completeTargetActivation(Coordinator& self, bool makesPanelKey);
  // Tells whoever waits for an explicit activation how it ended, also when its task is cancelled or
  // dropped before it ran: it is a parameter of the task, so it goes with the task's frame.
  class ExplicitActivationDelivery {
   public:
    using Outcome = foundation::SharedOutcome<CompanionExplicitTargetActivationResult>;
    explicit ExplicitActivationDelivery(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
    ExplicitActivationDelivery(ExplicitActivationDelivery&& other) noexcept = default;
    ExplicitActivationDelivery(const ExplicitActivationDelivery&) = delete;
    ExplicitActivationDelivery& operator=(const ExplicitActivationDelivery&) = delete;
    ExplicitActivationDelivery& operator=(ExplicitActivationDelivery&&) = delete;
    ~ExplicitActivationDelivery();
    CompanionExplicitTargetActivationResult deliver(CompanionExplicitTargetActivationResult result);

   private:
    std::shared_ptr<Outcome> outcome_;
  };
  static boost::asio::awaitable<CompanionExplicitTargetActivationResult> runExplicitTargetActivation(
      WeakCoordinator weak, foundation::Clock& clock, std::shared_ptr<CompanionTargetActivating> activator,
      CompanionTargetActivationRequest request, bool makesPanelKey, ExplicitActivationDelivery delivery);

  // Panel interactions (companion_presentation_coordinator_interactions.cpp).
  static void activateTargetFromPanelClick(Coordinator& self);
  static boost::asio::awaitable<void> runClickActivation(WeakCoordinator weak, foundation::Clock& clock,
                                                         std::shared_ptr<CompanionTargetMainWindowReading> reader,
                                                         std::shared_ptr<CompanionTargetActivating> activator,
                                                         CompanionTargetActivationRequest request,
                                                         WindowIdentity target);
  // The click activation's outcome: none on success, when the target is active.
  static void endClickActivation(Coordinator& self, std::optional<CompanionInteractionFailure> failure);

  // Target activity verification (companion_presentation_coordinator_verification.cpp).
  static boost::asio::awaitable<void> runTargetActivityVerification(WeakCoordinator weak, foundation::Uuid run);
  // Whether `run` is the verification run the coordinator, still running, wants.
  static bool isCurrentVerification(const Coordinator& self, const foundation::Uuid& run);
  // Each answers whether the run goes on.
  static boost::asio::awaitable<bool> verifyTargetActivity(Coordinator& self, foundation::Uuid run);
  static boost::asio::awaitable<bool> recordVerificationFailure(Coordinator& self, foundation::Uuid run,
                                                                VerificationFailure failure,
                                                                std::optional<std::int32_t> frontmostProcessID);
  static boost::asio::awaitable<bool> verifyDesktopAttachment(Coordinator& self, foundation::Uuid run);
  // The run ends by itself after `failure`.
  static void finishTargetActivityVerification(Coordinator& self, const foundation::Uuid& run,
                                               VerificationFailure failure);
  static bool focusedWindowEventChangesState(const Coordinator& self, const FocusedWindowDiscoveryEvent& event);
  static void setLastVerificationFailure(Coordinator& self, std::optional<VerificationFailure> failure);
};

}  // namespace wayfern
