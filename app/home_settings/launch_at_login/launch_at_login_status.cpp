#include "app/home_settings/launch_at_login/launch_at_login_status.hpp"

#include "app/home_settings/launch_at_login/launch_at_login_managing.hpp"

namespace wayfern {

LaunchAtLoginStatus launchAtLoginStatus(std::int64_t systemStatus) {
  switch (systemStatus) {
    case kLoginItemNotRegistered:
      return LaunchAtLoginStatus::notRegistered;
    case kLoginItemEnabled:
      return LaunchAtLoginStatus::enabled;
    case kLoginItemRequiresApproval:
      return LaunchAtLoginStatus::requiresApproval;
    default:
      return LaunchAtLoginStatus::unavailable;
  }
}

}  // namespace wayfern
