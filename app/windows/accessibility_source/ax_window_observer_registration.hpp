#pragma once
// AXWindowObserverRegistration: the accessibility side of one observed window stream. It locates the
// window's element, attaches an observer with the move, resize and destroy notifications (minimising is
// the window manager's state, read by the window-server source), builds observations from
// reads of the element, reads its retained metadata, and detaches again. All of that runs on its lane,
// one piece at a time; `element` and `observer` are touched there only. Notifications arrive on the
// main context and go to the event handler there.
//
// The observer's handler holds the registration weakly, so a notification on its way when the
// registration goes is dropped.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/accessibility_source/elements/ax_observation_emitter.hpp"
#include "app/windows/accessibility_source/elements/ax_window_element_locator.hpp"
#include "app/windows/accessibility_source/retained_ax_window_metadata.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/accessibility/accessibility_client.hpp"

namespace wayfern {

// A window notification, or why notifications can no longer be trusted.
using AXRegistrationEvent = std::expected<AccessibilityNotificationKind, AccessibilityObservationFailure>;
using AXRegistrationEventHandler = std::function<void(AXRegistrationEvent)>;

class AXWindowObserverRegistration : public std::enable_shared_from_this<AXWindowObserverRegistration> {
 public:
  // In registration order.
  static constexpr std::pair<std::string_view, AccessibilityNotificationKind> kNotifications[] = {
      {"AXMoved", AccessibilityNotificationKind::moved},
      {"AXResized", AccessibilityNotificationKind::resized},
      {"AXUIElementDestroyed", AccessibilityNotificationKind::destroyed},
  };

  static std::shared_ptr<AXWindowObserverRegistration> make(foundation::Uuid id, WindowIdentity identity,
                                                            platform::AccessibilityClient& client,
                                                            std::shared_ptr<AccessibilityCallLane> lane,
                                                            AXRegistrationEventHandler eventHandler);
  AXWindowObserverRegistration(const AXWindowObserverRegistration&) = delete;
  AXWindowObserverRegistration& operator=(const AXWindowObserverRegistration&) = delete;

  const foundation::Uuid& id() const { return id_; }
  WindowIdentity identity() const { return identity_; }

  // The initial observations (the geometry). A registration that fails to start has been
  // stopped and may be started again.
  boost::asio::awaitable<std::expected<std::vector<WindowObservation>, WindowObservationSourceError>> start(
      DesktopTopology topology);
  // Detaches; never fails.
  boost::asio::awaitable<void> stop();
  // Queues the stop without waiting for it, for a source going away.
  void stopSoon();

  // `observerNotStarted` when it holds no element.
  boost::asio::awaitable<std::expected<WindowObservation, WindowObservationSourceError>> geometryObservation(
      DesktopTopology topology);
  // Through the retained element, within the deadline on the continuous clock.
  boost::asio::awaitable<MacOSRetainedAXWindowMetadataResolution> readRetainedMetadata(
      foundation::ContinuousClock::time_point deadline, const foundation::Clock& clock);

  // The kind of one of the three names; `unexpectedNotification` for any other.
  static AXRegistrationEvent notificationKind(std::string_view name);

 private:
  AXWindowObserverRegistration(foundation::Uuid id, WindowIdentity identity, platform::AccessibilityClient& client,
                               std::shared_ptr<AccessibilityCallLane> lane, AXRegistrationEventHandler eventHandler);

  // On the lane.
  std::expected<std::vector<WindowObservation>, WindowObservationSourceError> startOnLane(const DesktopTopology& topology);
  std::expected<platform::AccessibilityObserverToken, AccessibilityObservationFailure> installObserver(
      const platform::AccessibilityElement& element);
  void stopOnLane();
  MacOSRetainedAXWindowMetadataResolution readRetainedMetadataOnLane(foundation::ContinuousClock::time_point deadline,
                                                                    const foundation::Clock& clock,
                                                                    std::function<bool()> cancelled);
  // On the main context.
  void deliverNotification(std::string_view name) const;

  const foundation::Uuid id_;
  const WindowIdentity identity_;
  platform::AccessibilityClient& client_;
  const std::shared_ptr<AccessibilityCallLane> lane_;
  const AXRegistrationEventHandler eventHandler_;
  const AXWindowElementLocator locator_;
  const AXObservationEmitter emitter_;
  // Lane only; both present exactly while started.
  std::optional<platform::AccessibilityElement> element_;
  std::optional<platform::AccessibilityObserverToken> observer_;
};

}  // namespace wayfern
