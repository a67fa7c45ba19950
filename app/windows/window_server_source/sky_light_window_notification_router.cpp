#include "app/windows/window_server_source/sky_light_window_notification_router.hpp"

#include <cstring>
#include <optional>

#include <boost/asio/dispatch.hpp>

#include "platform/desktop/window_server_connection.hpp"

namespace wayfern {
namespace {

SkyLightWindowGeometryEvent geometryEventOf(std::uint32_t eventType, const void* data, std::ptrdiff_t length) {
  const bool geometryEvent =
      eventType == platform::kWindowMovedNotification || eventType == platform::kWindowResizedNotification;
  if (geometryEvent && length == sizeof(std::uint32_t) && data != nullptr) {
    std::uint32_t windowID = 0;
    std::memcpy(&windowID, data, sizeof windowID);
    return SkyLightWindowGeometryEvent::invalidated{windowID};
  }
  return SkyLightWindowGeometryEvent::failed{
      NativeWindowObservationFailure::invalidNotification{eventType, static_cast<int>(length)}};
}

}  // namespace

SkyLightWindowNotificationRouter& SkyLightWindowNotificationRouter::shared() {
  static SkyLightWindowNotificationRouter router;
  return router;
}

void SkyLightWindowNotificationRouter::handleNotification(std::uint32_t eventType, const void* data,
                                                          std::ptrdiff_t length, std::uintptr_t context) {
  shared().notify(eventType, data, length, context);
}

std::expected<std::uintptr_t, NativeWindowObservationFailure> SkyLightWindowNotificationRouter::registerHandler(
    boost::asio::any_io_executor executor, Handler handler) {
  std::lock_guard lock(mutex_);
  if (!handlers_.empty()) return std::unexpected(NativeWindowObservationFailure::interestSetAlreadyOwned{});
  if (nextToken_ == std::numeric_limits<std::uintptr_t>::max()) {
    return std::unexpected(NativeWindowObservationFailure::registrationTokenExhausted{});
  }
  const std::uintptr_t token = nextToken_++;
  handlers_.emplace(token, Entry{std::move(executor), std::move(handler)});
  return token;
}

void SkyLightWindowNotificationRouter::unregister(std::uintptr_t token) {
  std::lock_guard lock(mutex_);
  handlers_.erase(token);
}

void SkyLightWindowNotificationRouter::notify(std::uint32_t eventType, const void* data, std::ptrdiff_t length,
                                              std::uintptr_t token) {
  if (token == 0) return;
  std::optional<boost::asio::any_io_executor> executor;
  {
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find(token);
    if (found == handlers_.end()) return;
    executor = found->second.executor;
  }
  // The data is only valid during the callback: the event is built from it now.
  boost::asio::dispatch(*executor,
                        [this, event = geometryEventOf(eventType, data, length), token] { deliver(event, token); });
}

void SkyLightWindowNotificationRouter::deliver(const SkyLightWindowGeometryEvent& event, std::uintptr_t token) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    const auto found = handlers_.find(token);
    if (found == handlers_.end()) return;
    handler = found->second.handler;
  }
  handler(event);
}

}  // namespace wayfern
