#pragma once
// AccessibilityObservers: the observers of an accessibility client, what each was added for, and the
// delivery of a notification to the observers that want it. Deliveries are posted to the main context;
// one whose observer was destroyed (or whose notification was removed) before it runs is dropped, and
// a delivery still queued when the table goes away does nothing, so handlers never outlive their
// registration. Held by a std::shared_ptr. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/accessibility/accessibility_client.hpp"
#include "platform/desktop/main_context_post.hpp"
#include "platform/desktop/window_event_monitor.hpp"

namespace platform {

class AccessibilityObservers : public std::enable_shared_from_this<AccessibilityObservers> {
 public:
  explicit AccessibilityObservers(MainContextPost post);

  AccessibilityObserverToken create(std::int32_t processID, AccessibilityNotificationHandler handler);
  // `invalidObserver` for an unknown token, `notificationAlreadyRegistered` twice.
  AccessibilityResult<void> add(AccessibilityObserverToken observer, const AccessibilityElement& element,
                                std::string_view notification);
  // `invalidObserver` for an unknown token, `notificationNotRegistered` when it was not added.
  AccessibilityResult<void> remove(AccessibilityObserverToken observer, const AccessibilityElement& element,
                                   std::string_view notification);
  void destroy(AccessibilityObserverToken observer);
  std::optional<std::int32_t> processOf(AccessibilityObserverToken observer) const;

  // Posts the notification to every observer that added it for this element; `subject` is the element
  // it tells of when that is another one.
  void deliver(const AccessibilityElement& element, std::string_view notification,
               const std::optional<AccessibilityElement>& subject = std::nullopt);
  // Whether some observer added the notification for the element.
  bool isWanted(const AccessibilityElement& element, std::string_view notification) const;
  std::size_t observerCount() const;
  // (element, notification) pairs added, over all observers.
  std::size_t registrationCount() const;

 private:
  using Registration = std::pair<AccessibilityElement, std::string>;
  struct RegistrationOrder {
    bool operator()(const Registration& left, const Registration& right) const;
  };
  struct Observer {
    std::int32_t processID;
    AccessibilityNotificationHandler handler;
    std::set<Registration, RegistrationOrder> registrations;
  };

  MainContextPost post_;
  mutable std::mutex mutex_;
  AccessibilityObserverToken nextToken_ = 1;
  std::map<AccessibilityObserverToken, Observer> observers_;
};

// The notification that tells of a window event of the window an element stands for: "AXMoved",
// "AXResized", "AXWindowMiniaturized", "AXWindowDeminiaturized", "AXUIElementDestroyed".
std::string_view windowEventNotificationName(WindowEventKind kind);

}  // namespace platform
