#pragma once
// SkyLightWindowManagedDisplaySource: which display manages a window, as the window server says, with
// the window's owner checked again afterwards. The facility is opened on the first query; when it
// cannot be, that failure is kept and answered for the source's lifetime without trying again.
// Main context only.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "platform/desktop/topology/window_managed_display_failure.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace platform {

class SkyLightWindowManagedDisplaySource {
 public:
  explicit SkyLightWindowManagedDisplaySource(std::shared_ptr<WindowServerConnection> windowServer)
      : windowServer_(std::move(windowServer)) {}

  std::expected<std::uint32_t, WindowManagedDisplayFailure> managedDisplayID(std::uint32_t windowID,
                                                                             std::int32_t processID);

 private:
  std::shared_ptr<WindowServerConnection> windowServer_;
  // Empty until the first query; then whether the facility could be opened, for good.
  std::optional<std::expected<void, WindowManagedDisplayFailure>> bindings_;
};

}  // namespace platform
