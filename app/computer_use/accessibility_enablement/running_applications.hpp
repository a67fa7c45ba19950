#pragma once
// MacOSComputerRunningApplications: the running application of a process: its identity (the bundle
// identifier the compatibility tables name) and whether it is the active application.
//
// DesktopRunningApplications answers from the desktop layer: active when its process owns the active
// window; its identity from `identify`, by default the name of the process's executable (desktop-file
// ids and window classes are not known to the desktop layer yet). Blocking: the desktop may be asked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// The file name of the process's executable; nullopt when it cannot be read.
std::optional<std::string> executableName(std::int32_t processID);

class DesktopRunningApplications final : public MacOSComputerRunningApplications {
 public:
  explicit DesktopRunningApplications(platform::WorkspaceEvents& workspace, ApplicationIdentification identify = executableName)
      : workspace_(workspace), identify_(std::move(identify)) {}
  std::optional<MacOSComputerRunningApplication> runningApplication(std::int32_t processID) override;

 private:
  platform::WorkspaceEvents& workspace_;
  ApplicationIdentification identify_;
};

}  // namespace wayfern
