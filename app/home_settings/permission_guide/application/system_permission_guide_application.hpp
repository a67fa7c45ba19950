#pragma once
// SystemPermissionGuideApplication: guides the user through granting a permission once a request has
// opened the settings application. Each request waits for the settings window (the resolver), then runs
// one presentation coordinator beside it until the coordinator finishes; a newer request or a dismissal
// ends the current one, so at most one guide exists. A request that fails ends silently: the permission
// request itself has already completed.
//
// Main thread only. The resolution task holds the application weakly and checks the request after the
// window is found, so a replaced or dismissed request never installs a coordinator; the coordinator's
// completion handler holds the application weakly too.
//
//   auto guide = SystemPermissionGuideApplication::make(main, resolver, factory, placement, panels);
//   guide->presentGuide(SystemPermissionGuideKind::accessibility, applicationURI, settings);
//   guide->dismissGuide(PermissionGuidePresentationCompletion::permissionGranted{});
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/home_settings/permission_guide/application/permission_guide_panel_making.hpp"
#include "app/home_settings/permission_guide/application/system_permission_guide_application_failure.hpp"
#include "app/home_settings/permission_guide/coordinator/permission_guide_presentation_coordinator.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolver.hpp"
#include "app/shared_values/system_permission.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class SystemPermissionGuideApplication final : public std::enable_shared_from_this<SystemPermissionGuideApplication> {
  struct ConstructionToken {};

 public:
  using Completion = PermissionGuidePresentationCompletion;
  // The application's maker of observation controllers, or why none could be composed: then every
  // request that finds its window ends with `observationController`.
  using ObservationFactory =
      std::expected<std::shared_ptr<WindowObservationControllerCreating>, WindowObservationControllerCreationFailure>;

  static std::shared_ptr<SystemPermissionGuideApplication> make(
      boost::asio::any_io_executor mainExecutor, std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver,
      ObservationFactory observationFactory, PermissionGuidePlacementPolicy placementPolicy,
      std::shared_ptr<PermissionGuidePanelMaking> panels);
  SystemPermissionGuideApplication(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                                   std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver,
                                   ObservationFactory observationFactory, PermissionGuidePlacementPolicy placementPolicy,
                                   std::shared_ptr<PermissionGuidePanelMaking> panels);
  SystemPermissionGuideApplication(const SystemPermissionGuideApplication&) = delete;
  SystemPermissionGuideApplication& operator=(const SystemPermissionGuideApplication&) = delete;

  // Ends any current guide with `replaced`, then starts a request for `kind`.
  void presentGuide(SystemPermissionGuideKind kind, std::string applicationURI,
                    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation);
  // Ends the current request: a resolving one is cancelled, a presenting one finished with `completion`.
  void dismissGuide(Completion completion);
  // Ends the guide with `permissionGranted` when `snapshot` grants the permission it asks for.
  void dismissIfGranted(const SystemPermissionSnapshot& snapshot);

  const std::optional<PermissionGuideRequestID>& requestID() const { return requestID_; }
  const std::optional<SystemPermissionGuideKind>& requestedPermission() const { return requestedPermission_; }
  bool isResolving() const { return isResolving_; }
  const std::shared_ptr<PermissionGuidePresentationCoordinator>& coordinator() const { return coordinator_; }

 private:
  struct Request {
    PermissionGuideRequestID id;
    SystemPermissionGuideKind kind;
    std::string applicationURI;
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
  };

  static boost::asio::awaitable<void> resolveAndPresent(std::weak_ptr<SystemPermissionGuideApplication> weak,
                                                        std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver,
                                                        Request request);
  // The presentation of `request` beside `window`; none (after failing the request) when it cannot be made.
  std::shared_ptr<PermissionGuidePresentationCoordinator> compose(const Request& request, const WindowIdentity& window);
  void fail(const PermissionGuideRequestID& id, const SystemPermissionGuideApplicationFailure& failure);
  void completed(const PermissionGuideRequestID& id);
  void clearRequest();

  const boost::asio::any_io_executor executor_;
  const std::shared_ptr<MacOSSystemSettingsWindowResolver> resolver_;
  const ObservationFactory observationFactory_;
  const PermissionGuidePlacementPolicy placementPolicy_;
  const std::shared_ptr<PermissionGuidePanelMaking> panels_;
  std::optional<PermissionGuideRequestID> requestID_;
  std::optional<SystemPermissionGuideKind> requestedPermission_;
  std::optional<foundation::OwnedTask<void>> resolutionTask_;  // the latest, possibly ended
  bool isResolving_ = false;
  std::shared_ptr<PermissionGuidePresentationCoordinator> coordinator_;
};

}  // namespace wayfern
