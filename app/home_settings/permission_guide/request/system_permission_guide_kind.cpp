#include "app/home_settings/permission_guide/request/system_permission_guide_kind.hpp"

namespace wayfern {

std::string_view permissionGuideInstructionTextKey(SystemPermissionGuideKind kind) {
  switch (kind) {
    case SystemPermissionGuideKind::accessibility:
      return "home.accessibilityGate.drag.detail";
    case SystemPermissionGuideKind::screenCapture:
      return "home.screenCaptureGate.drag.detail";
  }
  return {};
}

std::string_view permissionGuideIconAccessibilityLabelKey(SystemPermissionGuideKind kind) {
  switch (kind) {
    case SystemPermissionGuideKind::accessibility:
      return "home.accessibilityGate.drag.accessibilityLabel";
    case SystemPermissionGuideKind::screenCapture:
      return "home.screenCaptureGate.drag.accessibilityLabel";
  }
  return {};
}

std::string_view permissionGuideAnalyticsPermissionType(SystemPermissionGuideKind kind) {
  switch (kind) {
    case SystemPermissionGuideKind::accessibility:
      return "accessibility";
    case SystemPermissionGuideKind::screenCapture:
      return "screen_capture";
  }
  return {};
}

}  // namespace wayfern
