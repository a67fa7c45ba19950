#include "app/windows/window_server_source/sky_light_window_observation_api.hpp"

namespace wayfern {

std::expected<SkyLightWindowObservationAPI, NativeWindowObservationFailure> SkyLightWindowObservationAPI::load(
    std::shared_ptr<platform::WindowServerConnection> windowServer) {
  if (!windowServer || !windowServer->open()) {
    return std::unexpected(NativeWindowObservationFailure::apiUnavailable{});
  }
  return SkyLightWindowObservationAPI(std::move(windowServer));
}

}  // namespace wayfern
