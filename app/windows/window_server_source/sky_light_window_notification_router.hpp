#pragma once
// SkyLightWindowNotificationRouter: the process-wide table from which the window server's notification
// callback finds its receiver. The callback is a plain function called on a thread of the server's
// choosing with an opaque context; that context is a registration token, never a pointer, so a
// notification that arrives after its receiver went is looked up, found missing and dropped. Every
// notification reaches its handler on the handler's main executor. One lock, held for look-ups and
// updates only, never while a handler runs. One handler at a time per process.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_server_observation_failure.hpp"

namespace wayfern {

struct SkyLightWindowGeometryEvent {
  // The window's geometry changed: read it again.
  OBSERVATION_CASE(invalidated, std::uint32_t windowID = 0;);
  // A notification that does not have the expected form.
  OBSERVATION_CASE(failed, NativeWindowObservationFailure failure;);
  OBSERVATION_CASES(SkyLightWindowGeometryEvent, invalidated, failed);
};

class SkyLightWindowNotificationRouter {
 public:
  using Handler = std::function<void(const SkyLightWindowGeometryEvent&)>;

  // The router the window server's callback reaches.
  static SkyLightWindowNotificationRouter& shared();
  // The callback registered with the window server: routes through `shared()`.
  static void handleNotification(std::uint32_t eventType, const void* data, std::ptrdiff_t length,
                                 std::uintptr_t context);

  explicit SkyLightWindowNotificationRouter(std::uintptr_t firstToken = 1) : nextToken_(firstToken) {}
  SkyLightWindowNotificationRouter(const SkyLightWindowNotificationRouter&) = delete;
  SkyLightWindowNotificationRouter& operator=(const SkyLightWindowNotificationRouter&) = delete;

  // `interestSetAlreadyOwned` while another handler is registered; `registrationTokenExhausted` at the
  // last token.
  std::expected<std::uintptr_t, NativeWindowObservationFailure> registerHandler(boost::asio::any_io_executor executor,
                                                                               Handler handler);
  void unregister(std::uintptr_t token);
  // One notification, from any thread: dispatched onto the handler's executor (run at once when the
  // caller is already running there).
  void notify(std::uint32_t eventType, const void* data, std::ptrdiff_t length, std::uintptr_t token);
  // On the handler's executor: calls it if its token is still registered.
  void deliver(const SkyLightWindowGeometryEvent& event, std::uintptr_t token);

 private:
  struct Entry {
    boost::asio::any_io_executor executor;
    Handler handler;
  };

  std::mutex mutex_;
  std::uintptr_t nextToken_;
  std::unordered_map<std::uintptr_t, Entry> handlers_;
};

}  // namespace wayfern
