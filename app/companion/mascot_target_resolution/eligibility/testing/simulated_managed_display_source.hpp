#pragma once
// The display that manages a window, read from the simulated window server, for tests: the display
// number inside the UUID text the server names; the policy checks it against the topology.
#include <memory>

#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "platform/desktop/display_uuid.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern::testing {

class SimulatedManagedDisplaySource final : public WindowManagedDisplayProviding {
 public:
  explicit SimulatedManagedDisplaySource(std::shared_ptr<platform::WindowServerConnection> server)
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
