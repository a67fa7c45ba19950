#include "app/home_settings/permission_guide/application/system_permission_guide_application.hpp"

#include <utility>

#include "app/home_settings/permission_guide/application/permission_guide_dismissal_relay.hpp"

namespace wayfern {

std::shared_ptr<SystemPermissionGuideApplication> SystemPermissionGuideApplication::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver,
    ObservationFactory observationFactory, PermissionGuidePlacementPolicy placementPolicy,
    std::shared_ptr<PermissionGuidePanelMaking> panels) {
  return std::make_shared<SystemPermissionGuideApplication>(ConstructionToken{}, std::move(mainExecutor),
                                                            std::move(resolver), std::move(observationFactory),
                                                            std::move(placementPolicy), std::move(panels));
}

SystemPermissionGuideApplication::SystemPermissionGuideApplication(
    ConstructionToken, boost::asio::any_io_executor mainExecutor,
    std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver, ObservationFactory observationFactory,
    PermissionGuidePlacementPolicy placementPolicy, std::shared_ptr<PermissionGuidePanelMaking> panels)
    : executor_(std::move(mainExecutor)),
      resolver_(std::move(resolver)),
      observationFactory_(std::move(observationFactory)),
      placementPolicy_(std::move(placementPolicy)),
      panels_(std::move(panels)) {}

void SystemPermissionGuideApplication::presentGuide(SystemPermissionGuideKind kind, std::string applicationURI,
                                                    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation) {
  dismissGuide(Completion::replaced{});
  Request request{PermissionGuideRequestID::random(), kind, std::move(applicationURI), std::move(settingsPresentation)};
  requestID_ = request.id;
  requestedPermission_ = kind;
  isResolving_ = true;
  resolutionTask_.emplace(executor_, resolveAndPresent(weak_from_this(), resolver_, std::move(request)));
}

void SystemPermissionGuideApplication::dismissGuide(Completion completion) {
  resolutionTask_.reset();
  isResolving_ = false;
  if (coordinator_) {
    // Finishing calls the completion handler, which clears the request.
    if (!coordinator_->isFinished()) coordinator_->finish(std::move(completion));
    return;
  }
  requestID_.reset();
  requestedPermission_.reset();
}

void SystemPermissionGuideApplication::dismissIfGranted(const SystemPermissionSnapshot& snapshot) {
  if (!requestedPermission_) return;
  const auto authorization = *requestedPermission_ == SystemPermissionGuideKind::accessibility
                                 ? snapshot.accessibility
                                 : snapshot.screenCapture;
  if (authorization == SystemPermissionAuthorization::granted) dismissGuide(Completion::permissionGranted{});
}

boost::asio::awaitable<void> SystemPermissionGuideApplication::resolveAndPresent(
    std::weak_ptr<SystemPermissionGuideApplication> weak, std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver,
    Request request) {
  if (weak.expired()) co_return;
  const auto window = co_await resolver->resolveSettingsWindow();
  auto self = weak.lock();
  // Replaced or dismissed meanwhile (which also cancels the resolution): the late result is dropped.
  if (!self || self->requestID_ != request.id) co_return;
  if (!window) {
    self->fail(request.id, SystemPermissionGuideApplicationFailure::targetResolution{window.error()});
    co_return;
  }
  auto coordinator = self->compose(request, *window);
  if (!coordinator) co_return;
  self->coordinator_ = coordinator;
  self.reset();  // held weakly while the coordinator starts
  const auto started = co_await coordinator->start();
  if (!started) {
    if (!coordinator->isFinished()) coordinator->finish(Completion::failed{started.error()});
    if (auto owner = weak.lock()) {
      owner->fail(request.id, SystemPermissionGuideApplicationFailure::coordinatorStart{started.error()});
    }
    co_return;
  }
  // The guide now runs until the coordinator finishes; this task is done.
  if (auto owner = weak.lock(); owner && owner->requestID_ == request.id) owner->isResolving_ = false;
}

std::shared_ptr<PermissionGuidePresentationCoordinator> SystemPermissionGuideApplication::compose(
    const Request& request, const WindowIdentity& window) {
  if (!observationFactory_) {
    fail(request.id, SystemPermissionGuideApplicationFailure::observationController{observationFactory_.error()});
    return nullptr;
  }
  auto controller = (*observationFactory_)->makeController(window);
  const SurfaceID surfaceID = SurfaceID::random();
  auto relay = std::make_shared<PermissionGuideDismissalRelay>();
  auto presenter = panels_->makePanel({surfaceID, request.kind, request.applicationURI, request.settingsPresentation,
                                       [relay] { relay->relay(); }});
  auto coordinator = PermissionGuidePresentationCoordinator::make(
      executor_, request.id, std::move(controller), std::make_shared<PermissionGuideSurfaceModel>(surfaceID),
      PermissionGuideSnapshotPresentationPolicy{}, placementPolicy_, std::move(presenter),
      [weak = weak_from_this()](const PermissionGuideRequestID& id, const Completion&) {
        if (auto self = weak.lock()) self->completed(id);
      });
  relay->setHandler([weak = std::weak_ptr(coordinator)] {
    if (auto presentation = weak.lock(); presentation && !presentation->isFinished()) {
      presentation->finish(Completion::userDismissed{});
    }
  });
  return coordinator;
}

void SystemPermissionGuideApplication::fail(const PermissionGuideRequestID& id,
                                            const SystemPermissionGuideApplicationFailure&) {
  // Neither shown nor logged: the request that opened the settings has already completed.
  if (requestID_ == id) clearRequest();
}

void SystemPermissionGuideApplication::completed(const PermissionGuideRequestID& id) {
  if (requestID_ != id) return;
  clearRequest();
}

void SystemPermissionGuideApplication::clearRequest() {
  // Called from the resolution task itself too, which must end on its own rather than be cancelled
  // under its feet: it is dropped by the next request.
  isResolving_ = false;
  coordinator_.reset();
  requestID_.reset();
  requestedPermission_.reset();
}

}  // namespace wayfern
