#include "app/windows/window_server_source/sky_light_window_geometry_observer.hpp"

#include <algorithm>
#include <limits>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using ObserverFailure = NativeWindowObservationFailure;
using Operation = NativeWindowObservationOperation;

ObserverFailure operationFailure(Operation operation, std::int32_t code) {
  return ObserverFailure::operation{NativeWindowObservationOperationFailure{operation, code}};
}

ObserverFailure withCleanup(ObserverFailure primary, std::expected<void, ObserverFailure> cleanup) {
  if (cleanup) return primary;
  return ObserverFailure::setupAndCleanup{NestedNativeWindowObservationFailure(std::move(primary)),
                                          NestedNativeWindowObservationFailure(std::move(cleanup).error())};
}

}  // namespace

std::expected<std::shared_ptr<SkyLightWindowGeometryObserver>, ObserverFailure> SkyLightWindowGeometryObserver::make(
    std::shared_ptr<platform::WindowServerConnection> windowServer, boost::asio::any_io_executor mainExecutor,
    std::function<void(const Failure&)> cleanupFailureHandler) {
  auto api = SkyLightWindowObservationAPI::load(std::move(windowServer));
  if (!api) return std::unexpected(api.error());
  return std::shared_ptr<SkyLightWindowGeometryObserver>(new SkyLightWindowGeometryObserver(
      std::move(*api), std::move(mainExecutor), std::move(cleanupFailureHandler)));
}

SkyLightWindowGeometryObserver::SkyLightWindowGeometryObserver(
    SkyLightWindowObservationAPI api, boost::asio::any_io_executor mainExecutor,
    std::function<void(const Failure&)> cleanupFailureHandler)
    : api_(std::move(api)),
      mainExecutor_(std::move(mainExecutor)),
      cleanupFailureHandler_(std::move(cleanupFailureHandler)) {}

SkyLightWindowGeometryObserver::~SkyLightWindowGeometryObserver() {
  if (auto cleanup = tearDown(); !cleanup && cleanupFailureHandler_) cleanupFailureHandler_(cleanup.error());
}

std::expected<foundation::Uuid, ObserverFailure> SkyLightWindowGeometryObserver::registerInterest(
    std::uint32_t windowID, Receiver receiver) {
  if (terminalFailure_) return std::unexpected(*terminalFailure_);
  if (connection_ == 0) {
    if (auto started = start(); !started) return std::unexpected(started.error());
  }
  const auto token = foundation::Uuid::random();
  interests_.insert_or_assign(token, Interest{windowID, std::move(receiver)});
  auto pushed = updateInterests();
  if (pushed) return token;
  interests_.erase(token);
  if (!interests_.empty()) return std::unexpected(pushed.error());
  return std::unexpected(withCleanup(pushed.error(), tearDown()));
}

std::expected<void, ObserverFailure> SkyLightWindowGeometryObserver::removeInterest(const foundation::Uuid& token) {
  if (interests_.erase(token) == 0) return {};
  if (!interests_.empty()) return updateInterests();
  return tearDown();
}

std::expected<void, ObserverFailure> SkyLightWindowGeometryObserver::start() {
  auto& functions = api_.functions();
  const std::int32_t connection = functions.mainConnectionID();
  if (connection < 1) return std::unexpected(operationFailure(Operation::readConnection, connection));
  connection_ = connection;

  auto token = SkyLightWindowNotificationRouter::shared().registerHandler(mainExecutor_, [weak = weak_from_this()](const SkyLightWindowGeometryEvent& event) {
    if (auto observer = weak.lock()) observer->deliver(event);
  });
  if (!token) {
    connection_ = 0;  // nothing is registered yet
    return std::unexpected(token.error());
  }
  callbackToken_ = *token;

  for (const std::uint32_t eventType : {platform::kWindowMovedNotification, platform::kWindowResizedNotification}) {
    const std::int32_t status = functions.registerNotify(connection_, &SkyLightWindowNotificationRouter::handleNotification,
                                                         eventType, *callbackToken_);
    if (status != 0) return std::unexpected(withCleanup(operationFailure(Operation::registerNotification, status), tearDown()));
    registeredEvents_.push_back(eventType);
  }
  return {};
}

std::expected<void, ObserverFailure> SkyLightWindowGeometryObserver::updateInterests() {
  std::vector<std::uint32_t> windows;
  windows.reserve(interests_.size());
  for (const auto& [token, interest] : interests_) windows.push_back(interest.windowID);
  std::ranges::sort(windows);
  windows.erase(std::ranges::unique(windows).begin(), windows.end());
  if (windows.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    foundation::contractViolation("more window interests than the window server can be told of");
  }
  const std::int32_t status = api_.functions().requestNotificationsForWindows(connection_, windows);
  if (status != 0) return std::unexpected(operationFailure(Operation::updateWindowInterests, status));
  return {};
}

std::expected<void, ObserverFailure> SkyLightWindowGeometryObserver::tearDown() {
  if (connection_ == 0) return {};
  std::vector<NativeWindowObservationOperationFailure> recorded;
  if (callbackToken_) {
    auto& functions = api_.functions();
    SkyLightWindowNotificationRouter::shared().unregister(*callbackToken_);
    if (const auto status = functions.requestNotificationsForWindows(connection_, {}); status != 0) {
      recorded.push_back({Operation::updateWindowInterests, status});
    }
    for (const std::uint32_t eventType : registeredEvents_) {
      const auto status = functions.removeNotify(connection_, &SkyLightWindowNotificationRouter::handleNotification,
                                                 eventType, *callbackToken_);
      if (status != 0) recorded.push_back({Operation::removeNotification, status});
    }
  }
  callbackToken_.reset();
  registeredEvents_.clear();
  connection_ = 0;
  if (recorded.empty()) return {};
  terminalFailure_ = ObserverFailure::cleanup{std::move(recorded)};
  return std::unexpected(*terminalFailure_);
}

std::expected<GeometryRect, ObserverFailure> SkyLightWindowGeometryObserver::readGeometry(
    std::uint32_t windowID, std::int32_t expectedProcessID) {
  auto& functions = api_.functions();
  const auto bounds = functions.getWindowBounds(connection_, windowID);
  if (!bounds) return std::unexpected(operationFailure(Operation::readBounds, bounds.error()));
  const auto owner = functions.getWindowOwner(connection_, windowID);
  if (!owner) return std::unexpected(operationFailure(Operation::readWindowOwner, owner.error()));
  const auto processID = functions.connectionGetPID(*owner);
  if (!processID) return std::unexpected(operationFailure(Operation::readOwnerProcess, processID.error()));
  if (*processID != expectedProcessID) {
    return std::unexpected(ObserverFailure::ownerMismatch{windowID, expectedProcessID, *processID});
  }
  return GeometryRect{bounds->x, bounds->y, bounds->width, bounds->height};
}

void SkyLightWindowGeometryObserver::deliver(const SkyLightWindowGeometryEvent& event) {
  std::vector<Receiver> receivers;
  const auto* invalidated = std::get_if<SkyLightWindowGeometryEvent::invalidated>(&event.value);
  for (const auto& [token, interest] : interests_) {
    if (invalidated == nullptr || interest.windowID == invalidated->windowID) receivers.push_back(interest.receiver);
  }
  for (const auto& receiver : receivers) receiver(event);
}

}  // namespace wayfern
