#include "app/companion/host_composition/companion_host_composition.hpp"

#include <utility>
#include <variant>

#include "app/companion/host_composition/companion_browser_preparation_source.hpp"
#include "app/companion/host_composition/companion_panel_views.hpp"
#include "app/companion/host_composition/companion_topology_loader.hpp"
#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/companion/target_window/macos_companion_target_activator.hpp"
#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Failure = CompanionHostCompositionFailure;

}  // namespace

CompanionHostComposition::CompanionHostComposition(CompanionHostSharedSources shared, CompanionHostDesktop desktop)
    : shared_(std::move(shared)), desktop_(std::move(desktop)) {}

std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> CompanionHostComposition::composeHost(
    CompanionHostCompositionRequest request) {
  if (!request.conversation || !request.headerModel || !request.conversationSwitchController) {
    foundation::contractViolation(
        "a companion's host is composed with its conversation host, header model and switch controller; the "
        "activation request factory makes all three");
  }
  const CompanionActivationClaim& claim = request.claim;
  if (!std::holds_alternative<CompanionActivationClaimLifecycle::reserved>(claim.lifecycle.value)) {
    return std::unexpected(Failure::claimNotReserved(claim.lifecycle));
  }
  const CompanionActivationContext context{claim.activationID, claim.surfaceID, claim.window};

  auto controller = shared_.observationFactory->createController(claim.window);
  if (!controller) return std::unexpected(Failure::observationController(std::move(controller).error()));

  auto gate = std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
      context.surfaceID, context.targetContextID(), (*controller)->observationID(), claim.window});

  auto targetOperator = MacOSCompanionTargetWindowZurirevi::make(
      companionTopologyLoaderOnMainContext(desktop_.mainExecutor, shared_.topologyProvider), shared_.frameTolerance,
      gate, desktop_.targetWindows);
  if (!targetOperator) return std::unexpected(Failure::targetZurireviConfiguration(std::move(targetOperator).error()));

  auto coordinator =
      makePresentationCoordinator(request, context, std::move(*controller), std::move(gate), std::move(*targetOperator));
  return makeHost(request, std::move(coordinator));
}

std::shared_ptr<CompanionPresentationCoordinator> CompanionHostComposition::makePresentationCoordinator(
    const CompanionHostCompositionRequest& request, const CompanionActivationContext& context,
    std::shared_ptr<WindowObservationController> controller, std::shared_ptr<CompanionAttachmentExecutionGate> gate,
    std::shared_ptr<CompanionTargetWindowOperating> targetOperator) const {
  auto surface = std::make_shared<CompanionSurfaceModel>(context.surfaceID);
  auto coordinatorManagedDisplay = std::make_shared<SkyLightWindowManagedDisplaySource>(desktop_.windowServer);

  const MacOSCompanionPresenterViews views =
      makeCompanionPanelViews({request.headerModel, request.updates, request.conversationSwitchController,
                               request.conversation, request.settingsPresentation},
                              desktop_.settingsExecutor);
  std::shared_ptr<MacOSFullscreenTileBridge> tileBridge;
  if (desktop_.fullscreenTiles.spaces != nullptr) {
    tileBridge = std::make_shared<MacOSFullscreenTileBridge>(*desktop_.fullscreenTiles.spaces, *desktop_.clock,
                                                             desktop_.fullscreenTiles.ownIdentity);
  }
  auto presenter = std::make_shared<MacOSCompanionPresenter>(MacOSCompanionPresenterConfiguration{
      gate,
      views,
      {shared_.frameCommitter, shared_.windowOrderingSource,
       std::make_shared<SkyLightWindowManagedDisplaySource>(desktop_.windowServer), shared_.topologyProvider,
       MacOSCompanionWindowOrderer{}, std::move(tileBridge),
       [topology = shared_.topologyProvider] {
         const auto current = topology->currentTopology();
         return current ? current->coordinateSystem.topLeftReferenceMaxY : 0.0;
       },
       desktop_.ownedWindows, desktop_.managedSpaceWindowLists, desktop_.fullscreenTiles.tilePanelOf}});

  auto mainWindowReader = std::make_shared<MacOSCompanionTargetMainWindowReader>(desktop_.targetWindows);
  auto activator = std::make_shared<MacOSCompanionTargetActivator>(gate, desktop_.targetWindows);

  auto coordinator = CompanionPresentationCoordinator::make(
      desktop_.mainExecutor, *desktop_.clock,
      {context,
       {std::move(controller), shared_.focusedWindowSource, shared_.applicationActivationSource,
        shared_.pointerInteractionSource},
       std::move(surface),
       CompanionSnapshotPresentationPolicy{},
       {std::move(coordinatorManagedDisplay), shared_.topologyProvider,
        std::make_shared<CompanionApplicationActivationDisplayResolver>(*shared_.applicationActivationDisplayResolver)},
       shared_.placementPolicy,
       presenter,
       {std::move(targetOperator), std::move(mainWindowReader), std::move(activator), desktop_.targetWindows.ownProcessID},
       std::move(gate),
       shared_.frameTolerance,
       request.initialTargetActivationPolicy});
  // The presenter reports to the coordinator without keeping it alive: the coordinator owns the presenter.
  presenter->setInteractionHandler(coordinator->panelInteractionHandler());
  return coordinator;
}

std::expected<std::shared_ptr<CompanionHost>, CompanionHostCompositionFailure> CompanionHostComposition::makeHost(
    const CompanionHostCompositionRequest& request, std::shared_ptr<CompanionPresentationCoordinator> coordinator) const {
  auto host = CompanionHost::make({request.claim, std::move(coordinator), request.conversation,
                                   shared_.browserConnectionPreparation,
                                   companionBrowserPreparationSource(*request.conversation, request.claim)});
  if (!host) return std::unexpected(Failure::hostConfiguration(std::move(host).error()));
  return std::move(*host);
}

}  // namespace wayfern
