#pragma once
// The display that manages a window, as the window server names it (on X11 the monitor showing most of
// the window), with the window's owner checked again after the answer. The mascot's layout prefers the
// display holding the window's top edge and asks this only when that rule finds none; the caller checks
// the number against the topology it reads.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/topology/sky_light_window_managed_display_source.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

class SkyLightWindowManagedDisplaySource final : public WindowManagedDisplayProviding {
 public:
  explicit SkyLightWindowManagedDisplaySource(std::shared_ptr<platform::WindowServerConnection> server)
      : source_(std::move(server)) {}

  // Fails with `queryFailed` when the server does not answer, `invalidDisplayIdentifier` when its answer
  // names no display, `windowIdentityChanged` when the window no longer belongs to the identity's process;
  // a window server that cannot be opened fails every call the same way. Main thread only.
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) override;

 private:
  platform::SkyLightWindowManagedDisplaySource source_;
};

}  // namespace wayfern
