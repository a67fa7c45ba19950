#pragma once
// The permissions as this desktop has them: Accessibility trust is the accessibility bus being enabled,
// and asking for it enables the bus (the user's request is the consent: every toolkit of the session
// then exports its accessibility tree); Screen Recording is granted while the display lets window images
// be taken, and asking for it changes nothing. Either request then opens the configured settings
// application, standing in for the permission's settings pane. Main thread only.
#include "app/home_settings/system_permissions/system_permission_providing.hpp"

namespace platform {
class AccessibilityBusStatus;
class ScreenCaptureAccess;
class SettingsApplication;
}  // namespace platform

namespace wayfern {

class MacOSSystemPermissionProvider final : public SystemPermissionProviding {
 public:
  MacOSSystemPermissionProvider(platform::AccessibilityBusStatus& accessibilityBus,
                                platform::ScreenCaptureAccess& screenCapture,
                                const platform::SettingsApplication& settingsApplication);

  SystemPermissionSnapshot currentSnapshot() override;
  std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestAccessibilityTrust() override;
  std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestScreenCaptureAccess() override;

 private:
  platform::AccessibilityBusStatus& accessibilityBus_;
  platform::ScreenCaptureAccess& screenCapture_;
  const platform::SettingsApplication& settingsApplication_;
};

}  // namespace wayfern
