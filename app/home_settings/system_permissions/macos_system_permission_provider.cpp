#include "app/home_settings/system_permissions/macos_system_permission_provider.hpp"

#include "platform/desktop/permissions/accessibility_bus_status.hpp"
#include "platform/desktop/permissions/settings_application.hpp"
#include "platform/desktop/screen_capture_access.hpp"

namespace wayfern {

MacOSSystemPermissionProvider::MacOSSystemPermissionProvider(platform::AccessibilityBusStatus& accessibilityBus,
                                                             platform::ScreenCaptureAccess& screenCapture,
                                                             const platform::SettingsApplication& settingsApplication)
    : accessibilityBus_(accessibilityBus), screenCapture_(screenCapture), settingsApplication_(settingsApplication) {}

SystemPermissionSnapshot MacOSSystemPermissionProvider::currentSnapshot() {
  const auto authorization = [](bool granted) {
    return granted ? SystemPermissionAuthorization::granted : SystemPermissionAuthorization::notGranted;
  };
  return {authorization(accessibilityBus_.isEnabled()), authorization(screenCapture_.preflight())};
}

std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure>
MacOSSystemPermissionProvider::requestAccessibilityTrust() {
  // Its answer is not used: the snapshot read below tells what the bus says by then.
  accessibilityBus_.requestEnable();
  if (const auto opened = settingsApplication_.open(); !opened) {
    return std::unexpected(opened.error() == platform::SettingsApplicationOpenFailure::unavailable
                               ? SystemPermissionRequestFailure::accessibilitySettingsURLUnavailable
                               : SystemPermissionRequestFailure::accessibilitySettingsOpenRejected);
  }
  return currentSnapshot();
}

std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure>
MacOSSystemPermissionProvider::requestScreenCaptureAccess() {
  if (const auto opened = settingsApplication_.open(); !opened) {
    return std::unexpected(opened.error() == platform::SettingsApplicationOpenFailure::unavailable
                               ? SystemPermissionRequestFailure::screenCaptureSettingsURLUnavailable
                               : SystemPermissionRequestFailure::screenCaptureSettingsOpenRejected);
  }
  return currentSnapshot();
}

}  // namespace wayfern
