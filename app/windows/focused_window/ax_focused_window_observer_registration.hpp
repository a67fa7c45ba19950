#pragma once
// AXFocusedWindowObserverRegistration: the accessibility side of one focused-window stream. It checks
// that accessibility may be used, attaches an observer of "AXFocusedWindowChanged" to the process's
// application element and detaches again, all on its lane, one piece at a time; `application` and
// `observer` are touched there only. Registrations are never reused: each stream makes its own.
//
// A notification is only a trigger: the element it names is never looked at. The observer's handler
// holds the registration weakly, so a notification on its way when the registration goes is dropped.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/accessibility_source/elements/ax_environment_preflight.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// The focused window may have changed, or why notifications can no longer be trusted.
using FocusedWindowRegistrationEvent = std::expected<void, FocusedWindowDiscoveryFailure>;
// Called on the main context.
using FocusedWindowRegistrationEventHandler = std::function<void(FocusedWindowRegistrationEvent)>;

class AXFocusedWindowObserverRegistration
    : public std::enable_shared_from_this<AXFocusedWindowObserverRegistration> {
 public:
  static constexpr std::string_view kFocusedWindowChanged = "AXFocusedWindowChanged";

  static std::shared_ptr<AXFocusedWindowObserverRegistration> make(foundation::Uuid id, std::int32_t processID,
                                                                   platform::AccessibilityClient& client,
                                                                   std::shared_ptr<AccessibilityCallLane> lane,
                                                                   FocusedWindowRegistrationEventHandler eventHandler);
  AXFocusedWindowObserverRegistration(const AXFocusedWindowObserverRegistration&) = delete;
  AXFocusedWindowObserverRegistration& operator=(const AXFocusedWindowObserverRegistration&) = delete;

  const foundation::Uuid& id() const { return id_; }
  std::int32_t processID() const { return processID_; }

  // Fails with `accessibility` when the sandbox check fails or accessibility is not permitted, and with
  // `observerAlreadyStarted` when it was started before; a failed start leaves nothing attached.
  boost::asio::awaitable<FocusedWindowRegistrationEvent> start();
  // Detaches; never fails.
  boost::asio::awaitable<void> stop();
  // Queues the stop without waiting for it.
  void stopSoon();

 private:
  AXFocusedWindowObserverRegistration(foundation::Uuid id, std::int32_t processID,
                                      platform::AccessibilityClient& client,
                                      std::shared_ptr<AccessibilityCallLane> lane,
                                      FocusedWindowRegistrationEventHandler eventHandler);
  // On the lane.
  FocusedWindowRegistrationEvent attach();
  void detach();
  // On the main context.
  void deliverNotification(std::string_view name) const;

  const foundation::Uuid id_;
  const std::int32_t processID_;
  platform::AccessibilityClient& client_;
  const AXEnvironmentPreflight preflight_;
  const std::shared_ptr<AccessibilityCallLane> lane_;
  const FocusedWindowRegistrationEventHandler eventHandler_;
  // Lane only.
  std::optional<platform::AccessibilityElement> application_;
  std::optional<platform::AccessibilityObserverToken> observer_;
};

}  // namespace wayfern
