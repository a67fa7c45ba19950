#pragma once
// Why a conversation page's answer to a screen-capture permission prompt was not taken.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ScreenCapturePermissionPromptResolutionFailure,
  requestNotPending  // the prompt is no longer pending
);

}  // namespace wayfern
