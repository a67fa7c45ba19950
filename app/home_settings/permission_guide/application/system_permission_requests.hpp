#pragma once
// The application's two permission requests: each asks the system (which opens the settings), publishes
// the snapshot that follows, keeps or clears the request failure the home window's gates show, and, while
// the permission is still not granted, guides the user beside the settings window. A failed request is
// logged as "permission_request_failed" and publishes the snapshot read afresh from the system, so a
// permission granted meanwhile still shows. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/home_settings/permission_guide/application/system_permission_guide_application.hpp"
#include "app/home_settings/system_permissions/system_permission_providing.hpp"

namespace wayfern {

class SystemPermissionRequests {
 public:
  using EventLog = std::function<void(std::string name, TelemetryParameters parameters)>;

  struct Dependencies {
    SystemPermissionProviding* provider = nullptr;  // required; outlives this object
    // None when the guide service is unavailable: requests then open the settings without a guide.
    std::shared_ptr<SystemPermissionGuideApplication> guide;
    std::string applicationURI;  // the application's own desktop entry, which the guide offers to drag
    std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
    // The model's snapshot refresh, and its stored request failure (observers told only of a change).
    std::function<void(SystemPermissionSnapshot)> publishSnapshot;
    std::function<void(std::optional<SystemPermissionRequestFailure>)> storeRequestFailure;
    EventLog logEvent;  // the analytics pipeline when none
  };

  explicit SystemPermissionRequests(Dependencies dependencies);

  void promptForAccessibilityTrust();
  void promptForScreenCaptureAccess();

 private:
  void prompt(SystemPermissionGuideKind kind);

  Dependencies dependencies_;
};

}  // namespace wayfern
