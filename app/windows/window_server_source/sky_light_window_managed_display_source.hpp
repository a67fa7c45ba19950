#pragma once
// The display that manages a window, as the window server names it: the display number inside the UUID
// text it answers for the window (on X11 the monitor showing most of the window). The mascot's layout
// prefers the display holding the window's top edge and asks this only when that rule finds none; the
// caller checks the number against the topology it reads.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

class SkyLightWindowManagedDisplaySource final : public WindowManagedDisplayProviding {
 public:
  explicit SkyLightWindowManagedDisplaySource(std::shared_ptr<platform::WindowServerConnection> server)
      : server_(std::move(server)) {}

  // Fails with `queryFailed` when the server does not answer, `invalidDisplayIdentifier` when its answer
  // names no display. Main thread only.
  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) override;

 private:
  std::shared_ptr<platform::WindowServerConnection> server_;
};

}  // namespace wayfern
