#pragma once
// The login item's status as the settings window shows it.
#include <cstdint>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(LaunchAtLoginStatus, notRegistered, enabled, requiresApproval, unavailable);

// 0 notRegistered, 1 enabled, 2 requiresApproval; 3 (not found) and every other number unavailable.
LaunchAtLoginStatus launchAtLoginStatus(std::int64_t systemStatus);

// Enabled or waiting for approval: the application will open at login.
inline bool isOn(LaunchAtLoginStatus status) {
  return status == LaunchAtLoginStatus::enabled || status == LaunchAtLoginStatus::requiresApproval;
}

}  // namespace wayfern
