#pragma once
// Waits for the settings application to come to the front after a permission request opened it, and
// finds its one ordinary window, so that the permission guide can attach its panel beside it. Each look
// reads the frontmost application and a fresh on-screen window order; an application coming to the
// front (the workspace's activation notice, when a workspace is given) brings the next look at once,
// and otherwise looks are a polling interval apart on the injected clock, until the time-out
// (continuous clock) has passed. Main thread only; no state survives from one call to the next. The
// frontmost application is read on a lane of the blocking calls: the reading asks the window server.
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/home_settings/permission_guide_request/permission_guide_window_selection_policy.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolution_failure.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolver_configuration.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/permissions/frontmost_application.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class MacOSSystemSettingsWindowResolver {
 public:
  // `settingsBundleIdentifier`: the identity the frontmost application must have to be the settings
  // application. The reading is shared with the reads under way on `reads`, which run to their end.
  MacOSSystemSettingsWindowResolver(MacOSSystemSettingsWindowResolverConfiguration configuration,
                                    OnScreenWindowOrderingSource& windowOrderingSource,
                                    PermissionGuideWindowSelectionPolicy selectionPolicy,
                                    std::shared_ptr<platform::FrontmostApplicationReading> frontmostApplication,
                                    std::shared_ptr<AccessibilityCallLane> reads,
                                    std::string settingsBundleIdentifier, foundation::Clock& clock,
                                    platform::WorkspaceEvents* workspace = nullptr);

  // Cancelling the awaiting task ends it with `cancelled` at the next look or during the sleep; a look
  // after the deadline reports the time-out instead.
  boost::asio::awaitable<std::expected<WindowIdentity, MacOSSystemSettingsWindowResolutionFailure>>
  resolveSettingsWindow();

 private:
  MacOSSystemSettingsWindowResolverConfiguration configuration_;
  OnScreenWindowOrderingSource& windowOrderingSource_;
  PermissionGuideWindowSelectionPolicy selectionPolicy_;
  std::shared_ptr<platform::FrontmostApplicationReading> frontmostApplication_;
  std::shared_ptr<AccessibilityCallLane> reads_;
  std::string settingsBundleIdentifier_;
  foundation::Clock& clock_;
  platform::WorkspaceEvents* workspace_;
};

}  // namespace wayfern
