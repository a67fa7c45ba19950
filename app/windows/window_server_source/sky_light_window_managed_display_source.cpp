#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"

#include "platform/desktop/display_uuid.hpp"

namespace wayfern {

std::expected<std::uint32_t, WindowManagedDisplayFailure> SkyLightWindowManagedDisplaySource::managedDisplayID(
    WindowIdentity identity) {
  const auto answer = server_->copyManagedDisplayForWindow(server_->mainConnectionID(), identity.windowID);
  if (answer.status != platform::GuardedCallStatus::made || !answer.payload) {
    return std::unexpected(WindowManagedDisplayFailure::queryFailed{identity});
  }
  const auto displayID = platform::displayIDInUUIDText(*answer.payload);
  if (!displayID) return std::unexpected(WindowManagedDisplayFailure::invalidDisplayIdentifier{identity});
  return *displayID;
}

}  // namespace wayfern
