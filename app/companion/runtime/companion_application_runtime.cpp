#include "app/companion/runtime/companion_application_runtime.hpp"

#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/companion/bindings/macos_companion_storage_location.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/companion/runtime/companion_application_shutdown.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"

namespace wayfern {

std::expected<std::shared_ptr<CompanionApplicationRuntime>, CompanionApplicationCompositionFailure>
CompanionApplicationRuntime::compose(CompanionApplicationRuntimeInputs inputs) {
  using Failure = CompanionApplicationCompositionFailure;
  auto location = MacOSCompanionStorageLocation::resolve(inputs.bundle, inputs.fileManager);
  if (!location) return std::unexpected(Failure::storageLocation(location.error()));
  auto placement = CompanionPlacementConfiguration::make(kCompanionPanelContentWidth, kCompanionPanelShadowInsets,
                                                         kCompanionPanelVisualGap, kCompanionMinimumTargetWidth,
                                                         kCompanionSmallTargetWidthThreshold,
                                                         kCompanionPanelMinimumContentHeight);
  if (!placement) return std::unexpected(Failure::placementConfiguration(placement.error()));

  Services services{
      .captureScopeID = WindowInstanceCaptureScopeID{foundation::Uuid::random()},
      .bindingStore = std::make_shared<MacOSThreadWindowBindingStore>(
          inputs.bindingStoreExecutor, ThreadWindowBindingFile(location->bindingStoreURL),
          std::move(inputs.reportBindingFileProblem)),
      .workspaceProvisioner = std::make_shared<const AgentWorkspaceProvisioner>(location->agentWorkspacesRootURL),
      .activationRegistry = std::make_shared<CompanionActivationRegistry>(inputs.registryExecutor),
      .hostCollection = std::make_shared<CompanionHostCollection>(),
      .hostComposition = inputs.makeHostComposition(CompanionPlacementPolicy(*placement), kCompanionFrameTolerance),
      .closedWindowProofs = std::move(inputs.closedWindowProofs),
      .activationController = nullptr};
  services.activationController = CompanionActivationController::make(
      inputs.mainExecutor, {.registry = *services.activationRegistry,
                            .hosts = *services.hostCollection,
                            .bindingStore = *services.bindingStore,
                            .captureScopeID = services.captureScopeID,
                            .composition = *services.hostComposition,
                            .closedWindowProofStore = *services.closedWindowProofs});
  return std::shared_ptr<CompanionApplicationRuntime>(new CompanionApplicationRuntime(std::move(services)));
}

CompanionApplicationRuntime::CompanionApplicationRuntime(Services services)
    : captureScopeID_(services.captureScopeID),
      bindingStore_(std::move(services.bindingStore)),
      workspaceProvisioner_(std::move(services.workspaceProvisioner)),
      activationRegistry_(std::move(services.activationRegistry)),
      hostCollection_(std::move(services.hostCollection)),
      hostComposition_(std::move(services.hostComposition)),
      closedWindowProofs_(std::move(services.closedWindowProofs)),
      activationController_(std::move(services.activationController)) {}

CompanionApplicationRuntime::~CompanionApplicationRuntime() = default;

boost::asio::awaitable<std::vector<CompanionApplicationShutdownItem>> CompanionApplicationRuntime::shutDown(
    foundation::Clock& clock, foundation::Clock::Duration budget) {
  return shutDownCompanionApplication(*activationController_, *activationRegistry_, clock, budget);
}

}  // namespace wayfern
