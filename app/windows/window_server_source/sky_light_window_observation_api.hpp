#pragma once
// SkyLightWindowObservationAPI: the window server's notification, bounds and owner functions, as the
// geometry observer uses them. It exists only when the facility can be used at all.
#include <expected>
#include <memory>

#include "app/windows/observation_model/window_server_observation_failure.hpp"
#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {

class SkyLightWindowObservationAPI {
 public:
  // `apiUnavailable` without a connection table or when it cannot be opened.
  static std::expected<SkyLightWindowObservationAPI, NativeWindowObservationFailure> load(
      std::shared_ptr<platform::WindowServerConnection> windowServer);

  platform::WindowServerConnection& functions() const { return *windowServer_; }

 private:
  explicit SkyLightWindowObservationAPI(std::shared_ptr<platform::WindowServerConnection> windowServer)
      : windowServer_(std::move(windowServer)) {}
  std::shared_ptr<platform::WindowServerConnection> windowServer_;
};

}  // namespace wayfern
