#pragma once
// MacOSComputerRunningApplications: the running application of a process: its identity (the bundle
// identifier the compatibility tables name) and whether it is the active application.
//
// DesktopRunningApplications answers from the desktop layer: active when its process owns the active
// window; its identity from `identify`, by default the desktop's application identity (the desktop-entry
// id its windows name, else its executable; app/computer_use/applications), so the compatibility tables
// and the listings name an application alike. Blocking: the desktop may be asked.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop/applications/desktop_application_identity.hpp"
#include "platform/desktop/window_inventory_queries.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

struct MacOSComputerRunningApplication {
  std::optional<std::string> bundleIdentifier;
  bool active = false;
};

class MacOSComputerRunningApplications {
 public:
  virtual ~MacOSComputerRunningApplications() = default;
  // nullopt when no such process runs.
  virtual std::optional<MacOSComputerRunningApplication> runningApplication(std::int32_t processID) = 0;
};

using ApplicationIdentification = std::function<std::optional<std::string>(std::int32_t processID)>;

// The bundle identifier of the desktop's application identity, from the window list as it is now.
ApplicationIdentification desktopApplicationIdentification(platform::WindowInventoryQueries& windows);

class DesktopRunningApplications final : public MacOSComputerRunningApplications {
 public:
  DesktopRunningApplications(platform::WorkspaceEvents& workspace, ApplicationIdentification identify)
      : workspace_(workspace), identify_(std::move(identify)) {}
  // A desktop that tells both the active application and the window list.
  template <class Desktop>
    requires std::derived_from<Desktop, platform::WorkspaceEvents> &&
             std::derived_from<Desktop, platform::WindowInventoryQueries>
  explicit DesktopRunningApplications(Desktop& desktop)
      : DesktopRunningApplications(desktop, desktopApplicationIdentification(desktop)) {}

  std::optional<MacOSComputerRunningApplication> runningApplication(std::int32_t processID) override;

 private:
  platform::WorkspaceEvents& workspace_;
  ApplicationIdentification identify_;
};

}  // namespace wayfern
