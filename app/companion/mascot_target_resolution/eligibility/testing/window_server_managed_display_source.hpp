#pragma once
// The display that manages a window as a window server (the simulated one, or X11's) names it, for tests
// until the window model has a managed-display source: the display number inside the server's UUID text.
// The policy checks it against the topology.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/display_uuid.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern::testing {

class WindowServerManagedDisplaySource final : public WindowManagedDisplayProviding {
 public:
  explicit WindowServerManagedDisplaySource(std::shared_ptr<platform::WindowServerConnection> server)
      : server_(std::move(server)) {}

  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(WindowIdentity identity) override {
    ++callCount_;
    const auto answer = server_->copyManagedDisplayForWindow(server_->mainConnectionID(), identity.windowID);
    if (answer.status != platform::GuardedCallStatus::made || !answer.payload) {
      return std::unexpected(WindowManagedDisplayFailure::queryFailed{identity});
    }
    const auto displayID = platform::displayIDInUUIDText(*answer.payload);
    if (!displayID) return std::unexpected(WindowManagedDisplayFailure::invalidDisplayIdentifier{identity});
    return *displayID;
  }

  int callCount() const { return callCount_; }

 private:
  std::shared_ptr<platform::WindowServerConnection> server_;
  int callCount_ = 0;
};

}  // namespace wayfern::testing
