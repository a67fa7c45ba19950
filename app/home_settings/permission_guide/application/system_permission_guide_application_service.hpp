#pragma once
// SystemPermissionGuideApplicationService: the permission guide as composed once at start-up, or why it
// could not be. When it is unavailable requests still open the settings, without a guide.
#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "app/home_settings/permission_guide/application/system_permission_guide_application.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/permissions/frontmost_application.hpp"

namespace wayfern {

// What the guide waits for and where its panel goes: 3 s for the settings window, looked for every
// 50 ms; the panel's own values (480 wide, at least 360, 96 high, insets 12, 12 and 24).
struct SystemPermissionGuideConfiguration {
  std::chrono::nanoseconds resolverTimeout = std::chrono::seconds(3);
  std::chrono::nanoseconds resolverPollingInterval = std::chrono::milliseconds(50);
  PermissionGuidePlacementConfiguration placement = PermissionGuidePlacementConfiguration::guideValues();
};

// What the resolver reads of the desktop, kept by the guide for as long as it lives.
struct SystemPermissionGuideDesktop {
  boost::asio::any_io_executor mainExecutor;
  std::shared_ptr<OnScreenWindowOrderingSource> windowOrder;  // a fresh order on every look
  std::shared_ptr<platform::FrontmostApplicationReading> frontmostApplication;
  // Where the frontmost application is read: one of the blocking calls' lanes.
  std::shared_ptr<AccessibilityCallLane> reads;
  std::string settingsBundleIdentifier;
  foundation::Clock* clock = nullptr;  // required; outlives the guide
  // Its activation notices wake the settings window resolver; without it, the resolver's interval
  // alone serves. Outlives the guide.
  platform::WorkspaceEvents* workspace = nullptr;
};

struct SystemPermissionGuideApplicationService {
  OBSERVATION_CASE(available, std::shared_ptr<SystemPermissionGuideApplication> application;);
  OBSERVATION_CASE(unavailable, SystemPermissionGuideApplicationFailure failure;);
  using Case = std::variant<available, unavailable>;
  Case value;

  static SystemPermissionGuideApplicationService make(
      SystemPermissionGuideDesktop desktop, SystemPermissionGuideApplication::ObservationFactory observationFactory,
      std::shared_ptr<PermissionGuidePanelMaking> panels, const SystemPermissionGuideConfiguration& configuration = {});

  // None when unavailable.
  std::shared_ptr<SystemPermissionGuideApplication> application() const;
};

}  // namespace wayfern
