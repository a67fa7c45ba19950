#include "app/home_settings/permission_guide_request/system_permission_guide_kind.hpp"

namespace wayfern {

SystemPermissionGuideKindTexts systemPermissionGuideKindTexts(SystemPermissionGuideKind kind) {
  switch (kind) {
    case SystemPermissionGuideKind::accessibility:
      return {"home.accessibilityGate.drag.detail", "home.accessibilityGate.drag.accessibilityLabel",
              "accessibility"};
    case SystemPermissionGuideKind::screenCapture:
      return {"home.screenCaptureGate.drag.detail", "home.screenCaptureGate.drag.accessibilityLabel",
              "screen_capture"};
  }
  return {};
}

}  // namespace wayfern
