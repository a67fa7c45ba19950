#pragma once
// CompanionHostComposition: where the parts of one companion meet. For a reserved claim and the models
// the activation layer made for it (conversation host, header model, switch controller), it builds the
// target window's observation controller, the execution gate, the target window operator, the surface
// model, the panel's views, the presenter with its tile bridge, the target's main-window reader and
// activator, the presentation coordinator and the host that runs them, over the sources all companions
// share. It starts nothing: the host's start starts observation and presentation. Built once by the
// companion composition root; `composeHost` runs on the main thread and never suspends.
//
//   CompanionHostComposition composition(sharedSources, desktop);
//   auto host = composition.composeHost({claim, conversation, headerModel, switchController, updates,
//                                        settingsPresentation, initialActivationPolicy});
#include <expected>
#include <memory>

#include "app/companion/host/companion_host_composing.hpp"
#include "app/companion/host_composition/companion_host_composition_inputs.hpp"
#include "app/companion/model/identity/companion_activation_context.hpp"

namespace wayfern {

class CompanionHostComposition final : public CompanionHostComposing {
 public:
  CompanionHostComposition(CompanionHostSharedSources shared, CompanionHostDesktop desktop);

  // A host in `inactive`, or the first step's failure; a failure leaves the claim as it was and
  // releases what was built (nothing of it was started).
  std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> composeHost(
      CompanionHostCompositionRequest request) override;

  const CompanionHostSharedSources& sharedSources() const { return shared_; }

 private:
  std::shared_ptr<CompanionPresentationCoordinator> makePresentationCoordinator(
      const CompanionHostCompositionRequest& request, const CompanionActivationContext& context,
      std::shared_ptr<WindowObservationController> controller, std::shared_ptr<CompanionAttachmentExecutionGate> gate,
      std::shared_ptr<CompanionTargetWindowOperating> targetOperator) const;
  std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> makeHost(
      const CompanionHostCompositionRequest& request, std::shared_ptr<CompanionPresentationCoordinator> coordinator) const;

  CompanionHostSharedSources shared_;
  CompanionHostDesktop desktop_;
};

}  // namespace wayfern
