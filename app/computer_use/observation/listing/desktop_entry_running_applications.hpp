#pragma once
// DesktopEntryRunningApplications: the running applications of a Linux desktop, named by the desktop's
// application identity (app/computer_use/applications). An application may be activated when the window
// manager keeps one of its windows on a managed space. Blocking: asks the window server, the desktop
// entries and /proc.
#include "app/computer_use/observation/listing/running_application_lookup.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

class DesktopEntryRunningApplications final : public ComputerRunningApplicationLookup {
 public:
  // Both views of one desktop: the inventory for the hints, the records for the owners of managed windows.
  DesktopEntryRunningApplications(platform::WindowInventoryQueries& windows, platform::WindowListQueries& records)
      : windows_(windows), records_(records) {}
  std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID) override;
  std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID,
                                                                    const platform::ApplicationWindowHints& hints) override;

 private:
  platform::WindowInventoryQueries& windows_;
  platform::WindowListQueries& records_;
};

}  // namespace wayfern
