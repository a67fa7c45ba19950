#include "app/computer_use/accessibility_enablement/running_applications.hpp"

#include <filesystem>
#include <system_error>

#include "platform/process_instance_identity.hpp"

namespace wayfern {

std::optional<std::string> executableName(std::int32_t processID) {
  if (processID <= 0) return std::nullopt;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
  if (error || executable.filename().empty()) return std::nullopt;
  return executable.filename().string();
}

std::optional<MacOSComputerRunningApplication> DesktopRunningApplications::runningApplication(std::int32_t processID) {
  if (!platform::readProcessInstanceIdentity(processID)) return std::nullopt;
  return MacOSComputerRunningApplication{identify_(processID), workspace_.frontmostApplicationProcessID() == processID};
}

}  // namespace wayfern
