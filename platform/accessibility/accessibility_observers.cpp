#include "platform/accessibility/accessibility_observers.hpp"

#include <tuple>
#include <vector>

namespace platform {

bool AccessibilityObservers::RegistrationOrder::operator()(const Registration& left, const Registration& right) const {
  return std::tie(left.first.processID, left.first.peer, left.first.path, left.second) <
         std::tie(right.first.processID, right.first.peer, right.first.path, right.second);
}

AccessibilityObservers::AccessibilityObservers(MainContextPost post) : post_(std::move(post)) {}

AccessibilityObserverToken AccessibilityObservers::create(std::int32_t processID,
                                                          AccessibilityNotificationHandler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  observers_.emplace(token, Observer{processID, std::move(handler), {}});
  return token;
}

AccessibilityResult<void> AccessibilityObservers::add(AccessibilityObserverToken observer,
                                                      const AccessibilityElement& element,
                                                      std::string_view notification) {
  std::lock_guard lock(mutex_);
  const auto found = observers_.find(observer);
  if (found == observers_.end()) return std::unexpected(AccessibilityError::invalidObserver);
  if (!found->second.registrations.emplace(element, std::string(notification)).second) {
    return std::unexpected(AccessibilityError::notificationAlreadyRegistered);
  }
  return {};
}

AccessibilityResult<void> AccessibilityObservers::remove(AccessibilityObserverToken observer,
                                                         const AccessibilityElement& element,
                                                         std::string_view notification) {
  std::lock_guard lock(mutex_);
  const auto found = observers_.find(observer);
  if (found == observers_.end()) return std::unexpected(AccessibilityError::invalidObserver);
  if (found->second.registrations.erase(Registration{element, std::string(notification)}) == 0) {
    return std::unexpected(AccessibilityError::notificationNotRegistered);
  }
  return {};
}

void AccessibilityObservers::destroy(AccessibilityObserverToken observer) {
  AccessibilityNotificationHandler released;
  {
    std::lock_guard lock(mutex_);
    const auto found = observers_.find(observer);
    if (found == observers_.end()) return;
    released = std::move(found->second.handler);
    observers_.erase(found);
  }
  // `released` goes here, outside the lock: what the handler captured may call back.
}

std::optional<std::int32_t> AccessibilityObservers::processOf(AccessibilityObserverToken observer) const {
  std::lock_guard lock(mutex_);
  const auto found = observers_.find(observer);
  if (found == observers_.end()) return std::nullopt;
  return found->second.processID;
}

void AccessibilityObservers::deliver(const AccessibilityElement& element, std::string_view notification,
                                     const std::optional<AccessibilityElement>& subject) {
  std::vector<AccessibilityObserverToken> receivers;
  {
    std::lock_guard lock(mutex_);
    const Registration wanted{element, std::string(notification)};
    for (const auto& [token, observer] : observers_) {
      if (observer.registrations.contains(wanted)) receivers.push_back(token);
    }
  }
  for (const auto token : receivers) {
    post_([weak = weak_from_this(), token, delivered = AccessibilityNotification{element, std::string(notification), subject}] {
      const auto self = weak.lock();
      if (!self) return;
      AccessibilityNotificationHandler handler;
      {
        std::lock_guard lock(self->mutex_);
        const auto found = self->observers_.find(token);
        if (found == self->observers_.end() ||
            !found->second.registrations.contains(Registration{delivered.element, delivered.name})) {
          return;
        }
        handler = found->second.handler;
      }
      handler(delivered);
    });
  }
}

bool AccessibilityObservers::isWanted(const AccessibilityElement& element, std::string_view notification) const {
  std::lock_guard lock(mutex_);
  const Registration wanted{element, std::string(notification)};
  for (const auto& [token, observer] : observers_) {
    if (observer.registrations.contains(wanted)) return true;
  }
  return false;
}

std::size_t AccessibilityObservers::observerCount() const {
  std::lock_guard lock(mutex_);
  return observers_.size();
}

std::size_t AccessibilityObservers::registrationCount() const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& [token, observer] : observers_) count += observer.registrations.size();
  return count;
}

std::string_view windowEventNotificationName(WindowEventKind kind) {
  switch (kind) {
    case WindowEventKind::moved: return "AXMoved";
    case WindowEventKind::resized: return "AXResized";
    case WindowEventKind::minimized: return "AXWindowMiniaturized";
    case WindowEventKind::deminimized: return "AXWindowDeminiaturized";
    case WindowEventKind::destroyed: return "AXUIElementDestroyed";
  }
  return "AXUIElementDestroyed";
}

}  // namespace platform
