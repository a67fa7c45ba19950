#pragma once
// The two system permissions the application needs, as the permission provider reports them.
// None of these records is stored.
#include <functional>

namespace wayfern {

enum class SystemPermissionAuthorization { granted, notGranted };

struct SystemPermissionSnapshot {
  SystemPermissionAuthorization accessibility = SystemPermissionAuthorization::notGranted;
  SystemPermissionAuthorization screenCapture = SystemPermissionAuthorization::notGranted;
  friend bool operator==(const SystemPermissionSnapshot&, const SystemPermissionSnapshot&) = default;
};

// Why a permission request could not open the matching privacy settings pane: its link could not
// be formed, or the system refused to open it.
enum class SystemPermissionRequestFailure {
  accessibilitySettingsURLUnavailable,
  accessibilitySettingsOpenRejected,
  screenCaptureSettingsURLUnavailable,
  screenCaptureSettingsOpenRejected,
};

}  // namespace wayfern
