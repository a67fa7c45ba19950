#include "platform/desktop/topology/sky_light_window_managed_display_source.hpp"

#include "platform/desktop/guarded_window_server_calls.hpp"

namespace platform {

std::expected<std::uint32_t, WindowManagedDisplayFailure> SkyLightWindowManagedDisplaySource::managedDisplayID(
    std::uint32_t windowID, std::int32_t processID) {
  using Kind = WindowManagedDisplayFailure::Kind;
  if (!bindings_) {
    const auto opened = windowServer_->open();
    if (opened) {
      bindings_.emplace();
    } else {
      const Kind kind = opened.error() == WindowServerOpenFailure::frameworkUnavailable ? Kind::frameworkUnavailable
                                                                                        : Kind::symbolUnavailable;
      bindings_.emplace(std::unexpected(WindowManagedDisplayFailure{kind}));
    }
  }
  if (!*bindings_) return std::unexpected(bindings_->error());

  const auto failure = [&](Kind kind) {
    return std::unexpected(WindowManagedDisplayFailure::ofWindow(kind, windowID, processID));
  };
  const std::int32_t connection = windowServer_->mainConnectionID();
  if (connection == 0) return std::unexpected(WindowManagedDisplayFailure{Kind::connectionUnavailable});

  const auto display = invokeCopyManagedDisplayForWindow(windowServer_.get(), connection, windowID);
  if (display.status != GuardedCallStatus::made || !display.payload) return failure(Kind::queryFailed);

  const std::uint32_t displayID = displayIDForDisplayUUID(*windowServer_, *display.payload);
  if (displayID == 0) return failure(Kind::invalidDisplayIdentifier);

  const auto owner = windowServer_->getWindowOwner(connection, windowID);
  if (!owner || *owner < 1) return failure(Kind::windowIdentityChanged);
  const auto ownerProcess = windowServer_->connectionGetPID(*owner);
  if (!ownerProcess || *ownerProcess != processID) return failure(Kind::windowIdentityChanged);
  return displayID;
}

}  // namespace platform
