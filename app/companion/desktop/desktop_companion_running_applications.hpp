#pragma once
// The running applications the recovery descriptor names, by the desktop's one identity rule over what
// the process's windows name in the window list now: the same bundle identifier and name the computer-use
// listings give the process.
#include "app/companion/desktop/companion_running_application.hpp"
#include "platform/desktop/window_inventory_queries.hpp"

namespace wayfern {

class DesktopCompanionRunningApplications final : public CompanionRunningApplicationReading {
 public:
  explicit DesktopCompanionRunningApplications(platform::WindowInventoryQueries& windows) : windows_(windows) {}

  std::optional<CompanionRunningApplication> runningApplication(std::int32_t processID) override;

 private:
  platform::WindowInventoryQueries& windows_;
};

}  // namespace wayfern
