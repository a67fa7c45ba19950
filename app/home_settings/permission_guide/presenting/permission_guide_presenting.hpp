#pragma once
// The panel that shows the permission guide, as the guide's coordinator drives it: one directive at a
// time, numbered by the surface's cursor, and the panel closed when the guide ends. Main context only.
#include <expected>

#include "app/home_settings/permission_guide/presenting/permission_guide_presentation_failure.hpp"
#include "app/home_settings/permission_guide_request/permission_guide_target.hpp"
#include "app/shared_values/surface_directive.hpp"

namespace wayfern {

using PermissionGuideSurfaceDirective = SurfaceDirective<PermissionGuideTarget>;

class PermissionGuidePresenting {
 public:
  virtual ~PermissionGuidePresenting() = default;

  // A directive that fails is not recorded as accepted; the panel may have changed.
  virtual std::expected<void, PermissionGuidePresentationFailure> applyDirective(
      const PermissionGuideSurfaceDirective& directive) = 0;
  // Orders the panel out and closes it; nothing happens without a panel.
  virtual void closePanel() = 0;
};

// What a presenter checks before it touches its panel, in this order: the directive's command is newer
// than the last the cursor accepted and of its surface, its layer is the floating overlay and it takes
// input without activating the application. The cursor having accepted the command, once the panel
// also passed its own checks.
std::expected<SurfaceCommandCursor, PermissionGuidePresentationFailure> admitPermissionGuideDirective(
    const SurfaceCommandCursor& cursor, const PermissionGuideSurfaceDirective& directive);

}  // namespace wayfern
