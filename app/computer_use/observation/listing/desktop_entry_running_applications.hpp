#pragma once
// DesktopEntryRunningApplications: the running applications of a Linux desktop. A process's identity is the
// desktop-entry id its windows name (`_GTK_APPLICATION_ID`, else the entry whose StartupWMClass is
// their WM_CLASS), else its executable's name, so it is never empty for a process that runs; its name
// is the entry's Name, else the identity. It may be activated when the window manager keeps one of its
// windows. Blocking: asks the window server, the desktop entries and /proc.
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
                                                                    const ComputerApplicationWindowHints& hints) override;

 private:
  platform::WindowInventoryQueries& windows_;
  platform::WindowListQueries& records_;
};

}  // namespace wayfern
