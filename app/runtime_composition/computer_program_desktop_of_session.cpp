#include "app/runtime_composition/computer_program_desktop_of_session.hpp"

#include "app/computer_use/program_native/desktop_entry_applications.hpp"
#include "platform/application_locations.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

// "Computer" in the application's private temporary root; none when that cannot be made.
std::optional<std::filesystem::path> artifactRootOf(const platform::Environment& environment) {
  const auto root = platform::ApplicationLocations(environment).privateTemporaryRoot();
  if (!root) return std::nullopt;
  return *root / "Computer";
}

}  // namespace

std::optional<ComputerProgramDesktopOptions> computerProgramDesktopOfSession(const platform::Environment& environment) {
  const auto display = environment.value("DISPLAY");
  const auto bus = environment.value("DBUS_SESSION_BUS_ADDRESS");
  if (!display || display->empty() || !bus || bus->empty()) return std::nullopt;
  return ComputerProgramDesktopOptions{.displayName = *display,
                                       .sessionBusAddress = *bus,
                                       .post = platform::runOnMainContext,
                                       .applicationDirectories = DesktopEntryApplications::applicationDirectories(),
                                       .launchEnvironment = {},
                                       .artifactRoot = artifactRootOf(environment)};
}

}  // namespace wayfern
