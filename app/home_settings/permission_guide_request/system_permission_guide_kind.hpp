#pragma once
// The permission a guide request asks for, and the texts and analytics value that follow from it.
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SystemPermissionGuideKind, accessibility, screenCapture);

struct SystemPermissionGuideKindTexts {
  std::string_view instructionTextKey;         // localized key of the instruction line and its tooltip
  std::string_view iconAccessibilityLabelKey;  // localized key of the draggable icon's accessibility label
  std::string_view analyticsPermissionType;    // the analytics "permission_type" value
};

SystemPermissionGuideKindTexts systemPermissionGuideKindTexts(SystemPermissionGuideKind kind);

}  // namespace wayfern
