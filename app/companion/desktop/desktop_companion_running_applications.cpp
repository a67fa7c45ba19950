#include "app/companion/desktop/desktop_companion_running_applications.hpp"

#include "platform/desktop/applications/desktop_application_identity.hpp"

namespace wayfern {

std::optional<CompanionRunningApplication> DesktopCompanionRunningApplications::runningApplication(std::int32_t processID) {
  auto identity = platform::desktopApplicationIdentity(processID, windows_);
  if (!identity) return std::nullopt;
  return CompanionRunningApplication{std::move(identity->bundleIdentifier), std::move(identity->localizedName)};
}

}  // namespace wayfern
