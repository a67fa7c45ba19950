#pragma once
// Reads the Accessibility and Screen Recording permissions and asks for them. Main thread only.
#include <expected>

#include "app/shared_values/system_permission.hpp"

namespace wayfern {

class SystemPermissionProviding {
 public:
  virtual ~SystemPermissionProviding() = default;
  virtual SystemPermissionSnapshot currentSnapshot() = 0;
  // The prompt is made first; a failure means only that the settings were not opened.
  virtual std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestAccessibilityTrust() = 0;
  virtual std::expected<SystemPermissionSnapshot, SystemPermissionRequestFailure> requestScreenCaptureAccess() = 0;
};

}  // namespace wayfern
