#include "app/computer_use/accessibility_enablement/running_applications.hpp"

#include "platform/process_instance_identity.hpp"

namespace wayfern {

ApplicationIdentification desktopApplicationIdentification(platform::WindowInventoryQueries& windows) {
  return [&windows](std::int32_t processID) -> std::optional<std::string> {
    auto identity = platform::desktopApplicationIdentity(processID, windows);
    return identity ? std::move(identity->bundleIdentifier) : std::nullopt;
  };
}

std::optional<MacOSComputerRunningApplication> DesktopRunningApplications::runningApplication(std::int32_t processID) {
  if (!platform::readProcessInstanceIdentity(processID)) return std::nullopt;
  return MacOSComputerRunningApplication{identify_(processID), workspace_.frontmostApplicationProcessID() == processID};
}

}  // namespace wayfern
