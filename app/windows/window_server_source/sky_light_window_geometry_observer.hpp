#pragma once
// SkyLightWindowGeometryObserver: the window server's geometry notifications for chosen windows. One
// notification registration (moved and resized) on the process's main connection serves every
// interest; each interest names a window and a receiver, called on the main executor with the window's
// `invalidated` events (and every `failed` one). It also reads a window's bounds natively, with the
// owner checked against the process expected. Its notification handler holds it weakly. Confined to the
// main executor; created through `make` and held by a std::shared_ptr.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_server_observation_failure.hpp"
#include "app/windows/window_server_source/sky_light_window_notification_router.hpp"
#include "app/windows/window_server_source/sky_light_window_observation_api.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class SkyLightWindowGeometryObserver : public std::enable_shared_from_this<SkyLightWindowGeometryObserver> {
 public:
  using Receiver = std::function<void(const SkyLightWindowGeometryEvent&)>;
  using Failure = NativeWindowObservationFailure;

  // Fails `apiUnavailable` when the facility cannot be used. Registers nothing yet.
  static std::expected<std::shared_ptr<SkyLightWindowGeometryObserver>, Failure> make(
      std::shared_ptr<platform::WindowServerConnection> windowServer, boost::asio::any_io_executor mainExecutor,
      std::function<void(const Failure&)> cleanupFailureHandler);
  // Tears down; a failure goes to the cleanup-failure handler.
  ~SkyLightWindowGeometryObserver();
  SkyLightWindowGeometryObserver(const SkyLightWindowGeometryObserver&) = delete;
  SkyLightWindowGeometryObserver& operator=(const SkyLightWindowGeometryObserver&) = delete;

  // Starts the observer on the first interest; after a failed teardown every call fails with it.
  std::expected<foundation::Uuid, Failure> registerInterest(std::uint32_t windowID, Receiver receiver);
  // Then pushes the remaining windows, or tears down when none remain. An unknown token does nothing.
  std::expected<void, Failure> removeInterest(const foundation::Uuid& token);
  std::expected<void, Failure> updateInterests();
  std::expected<void, Failure> tearDown();
  // Top-left window-server coordinates.
  std::expected<GeometryRect, Failure> readGeometry(std::uint32_t windowID, std::int32_t expectedProcessID);

  bool isStarted() const { return connection_ != 0; }
  std::size_t interestCount() const { return interests_.size(); }

 private:
  struct Interest {
    std::uint32_t windowID;
    Receiver receiver;
  };

  SkyLightWindowGeometryObserver(SkyLightWindowObservationAPI api, boost::asio::any_io_executor mainExecutor,
                                 std::function<void(const Failure&)> cleanupFailureHandler);
  std::expected<void, Failure> start();
  void deliver(const SkyLightWindowGeometryEvent& event);

  SkyLightWindowObservationAPI api_;
  boost::asio::any_io_executor mainExecutor_;
  std::int32_t connection_ = 0;
  std::optional<std::uintptr_t> callbackToken_;
  std::vector<std::uint32_t> registeredEvents_;
  std::map<foundation::Uuid, Interest> interests_;
  std::optional<Failure> terminalFailure_;
  std::function<void(const Failure&)> cleanupFailureHandler_;
};

}  // namespace wayfern
