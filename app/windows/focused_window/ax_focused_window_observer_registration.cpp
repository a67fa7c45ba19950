#include "app/windows/focused_window/ax_focused_window_observer_registration.hpp"

#include <string>

#include "app/windows/accessibility_source/elements/ax_failure_code_mapping.hpp"

namespace wayfern {

std::shared_ptr<AXFocusedWindowObserverRegistration> AXFocusedWindowObserverRegistration::make(
    foundation::Uuid id, std::int32_t processID, platform::AccessibilityClient& client,
    std::shared_ptr<AccessibilityCallLane> lane, FocusedWindowRegistrationEventHandler eventHandler) {
  return std::shared_ptr<AXFocusedWindowObserverRegistration>(new AXFocusedWindowObserverRegistration(
      id, processID, client, std::move(lane), std::move(eventHandler)));
}

AXFocusedWindowObserverRegistration::AXFocusedWindowObserverRegistration(
    foundation::Uuid id, std::int32_t processID, platform::AccessibilityClient& client,
    std::shared_ptr<AccessibilityCallLane> lane, FocusedWindowRegistrationEventHandler eventHandler)
    : id_(id),
      processID_(processID),
      client_(client),
      preflight_(client),
      lane_(std::move(lane)),
      eventHandler_(std::move(eventHandler)) {}

boost::asio::awaitable<FocusedWindowRegistrationEvent> AXFocusedWindowObserverRegistration::start() {
  auto started = callOnLane<FocusedWindowRegistrationEvent>(*lane_, [self = shared_from_this()] { return self->attach(); });
  co_return co_await std::move(started);
}

boost::asio::awaitable<void> AXFocusedWindowObserverRegistration::stop() {
  auto stopped = lane_->run([self = shared_from_this()] { self->detach(); });
  co_await std::move(stopped);
}

void AXFocusedWindowObserverRegistration::stopSoon() {
  lane_->post([self = shared_from_this()] { self->detach(); });
}

FocusedWindowRegistrationEvent AXFocusedWindowObserverRegistration::attach() {
  using Failure = FocusedWindowDiscoveryFailure;
  if (application_ || observer_) return std::unexpected(Failure::observerAlreadyStarted{processID_});
  if (auto sandbox = preflight_.verifyNotSandboxed(); !sandbox) {
    return std::unexpected(Failure::accessibility{std::move(sandbox).error()});
  }
  if (!client_.isProcessTrusted()) {
    return std::unexpected(Failure::accessibility{AccessibilityObservationFailure::permissionDenied{}});
  }
  const auto application = client_.applicationElement(processID_);
  auto observer = client_.createObserver(
      processID_, [weak = weak_from_this()](const platform::AccessibilityNotification& notification) {
        if (const auto self = weak.lock()) self->deliverNotification(notification.name);
      });
  if (!observer) return std::unexpected(Failure::observerCreationFailed{processID_, axFailureCode(observer.error())});
  if (auto added = client_.addNotification(*observer, application, kFocusedWindowChanged); !added) {
    client_.destroyObserver(*observer);
    return std::unexpected(Failure::notificationRegistrationFailed{processID_, axFailureCode(added.error())});
  }
  application_ = application;
  observer_ = *observer;
  return {};
}

void AXFocusedWindowObserverRegistration::detach() {
  if (observer_) client_.destroyObserver(*observer_);
  observer_.reset();
  application_.reset();
}

void AXFocusedWindowObserverRegistration::deliverNotification(std::string_view name) const {
  if (name == kFocusedWindowChanged) {
    eventHandler_({});
  } else {
    eventHandler_(std::unexpected(FocusedWindowDiscoveryFailure::unexpectedNotification{std::string(name)}));
  }
}

}  // namespace wayfern
