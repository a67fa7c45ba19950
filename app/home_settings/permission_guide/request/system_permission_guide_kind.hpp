#pragma once
// The permission a guide request asks for, and the texts and analytics value that follow from it.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SystemPermissionGuideKind, accessibility, screenCapture);

// The localized text key of the guide's instruction line and of its tooltip.
std::string_view permissionGuideInstructionTextKey(SystemPermissionGuideKind kind);
// The localized text key of the accessibility label of the draggable application icon.
std::string_view permissionGuideIconAccessibilityLabelKey(SystemPermissionGuideKind kind);
// The analytics "permission_type" value: "accessibility" or "screen_capture".
std::string_view permissionGuideAnalyticsPermissionType(SystemPermissionGuideKind kind);

}  // namespace wayfern
