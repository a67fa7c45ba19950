#include "platform/desktop/desktop_registrations.hpp"

#include <algorithm>
#include <utility>

namespace platform {

DesktopRegistrations::DesktopRegistrations(MainContextPost post) : post_(std::move(post)) {}

void DesktopRegistrations::setInterestChanged(std::function<void()> interestChanged) {
  std::lock_guard lock(mutex_);
  interestChanged_ = std::move(interestChanged);
}

template <typename Handler, typename Value, typename Select>
void DesktopRegistrations::postToHandlers(Value value, Select handlersOf) {
  post_([weak = weak_from_this(), value = std::move(value), handlersOf = std::move(handlersOf)] {
    const auto self = weak.lock();
    if (!self) return;
    std::vector<Handler> handlers;
    {
      std::lock_guard lock(self->mutex_);
      handlers = handlersOf(*self, value);
    }
    for (const auto& handler : handlers) handler(value);
  });
}

void DesktopRegistrations::interestChanged() {
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    notify = interestChanged_;
  }
  if (notify) notify();
}

std::set<std::uint32_t> DesktopRegistrations::wantedWindows() const {
  std::lock_guard lock(mutex_);
  std::set<std::uint32_t> wanted = notificationWindows_;
  for (const auto& [token, observer] : windowObservers_) wanted.insert(observer.windowID);
  for (const auto& [token, observer] : windowChangeObservers_) wanted.insert(observer.windowID);
  return wanted;
}

void DesktopRegistrations::addNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                                 std::uintptr_t context) {
  std::lock_guard lock(mutex_);
  notifies_.push_back({connection, callback, eventType, context});
}

bool DesktopRegistrations::removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                    std::uint32_t eventType, std::uintptr_t context) {
  std::lock_guard lock(mutex_);
  return std::erase(notifies_, Notify{connection, callback, eventType, context}) > 0;
}

void DesktopRegistrations::setNotificationWindows(std::span<const std::uint32_t> windowIDs) {
  {
    std::lock_guard lock(mutex_);
    notificationWindows_ = std::set<std::uint32_t>(windowIDs.begin(), windowIDs.end());
  }
  interestChanged();
}

void DesktopRegistrations::deliverGeometry(std::uint32_t windowID, bool moved, bool resized) {
  std::vector<Notify> targets;
  {
    std::lock_guard lock(mutex_);
    if (!notificationWindows_.contains(windowID)) return;
    for (const auto& notify : notifies_) {
      if ((moved && notify.eventType == kWindowMovedNotification) ||
          (resized && notify.eventType == kWindowResizedNotification)) {
        targets.push_back(notify);
      }
    }
  }
  for (const auto& target : targets) target.callback(target.eventType, &windowID, sizeof windowID, target.context);
}

void DesktopRegistrations::deliverNotification(std::uint32_t eventType, const void* data, std::ptrdiff_t length) {
  std::vector<Notify> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& notify : notifies_) {
      if (notify.eventType == eventType) targets.push_back(notify);
    }
  }
  for (const auto& target : targets) target.callback(eventType, data, length, target.context);
}

std::vector<std::uint32_t> DesktopRegistrations::notificationWindows() const {
  std::lock_guard lock(mutex_);
  return {notificationWindows_.begin(), notificationWindows_.end()};
}

std::size_t DesktopRegistrations::notificationRegistrationCount() const {
  std::lock_guard lock(mutex_);
  return notifies_.size();
}

std::size_t DesktopRegistrations::workspaceObserverCount() const {
  std::lock_guard lock(mutex_);
  return workspaceObservers_.size();
}

WorkspaceObserverToken DesktopRegistrations::addWorkspaceObserver(std::string_view name,
                                                             WorkspaceNotificationHandler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  workspaceObservers_.emplace(token, WorkspaceObserver{std::string(name), std::move(handler)});
  return token;
}

void DesktopRegistrations::removeWorkspaceObserver(WorkspaceObserverToken token) {
  std::lock_guard lock(mutex_);
  workspaceObservers_.erase(token);
}

void DesktopRegistrations::postWorkspace(WorkspaceNotification notification) {
  postToHandlers<WorkspaceNotificationHandler>(std::move(notification), [](DesktopRegistrations& self, const auto& posted) {
    std::vector<WorkspaceNotificationHandler> handlers;
    for (const auto& [token, observer] : self.workspaceObservers_) {
      if (observer.name == posted.name) handlers.push_back(observer.handler);
    }
    return handlers;
  });
}

PointerMonitorToken DesktopRegistrations::addPointerMonitor(bool local, PointerEventMask mask, PointerEventHandler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  pointerMonitors_.emplace(token, PointerEntry{local, mask, std::move(handler)});
  return token;
}

void DesktopRegistrations::removePointerMonitor(PointerMonitorToken token) {
  std::lock_guard lock(mutex_);
  pointerMonitors_.erase(token);
}

void DesktopRegistrations::postPointer(PointerEvent event, bool toThisApplication) {
  postToHandlers<PointerEventHandler>(event, [toThisApplication](DesktopRegistrations& self, const PointerEvent& posted) {
    std::vector<PointerEventHandler> handlers;
    for (const auto& [token, monitor] : self.pointerMonitors_) {
      if (monitor.local == toThisApplication && (monitor.mask & pointerEventMask(posted.type)) != 0) {
        handlers.push_back(monitor.handler);
      }
    }
    return handlers;
  });
}

std::size_t DesktopRegistrations::pointerMonitorCount() const {
  std::lock_guard lock(mutex_);
  return pointerMonitors_.size();
}

template <typename Handler>
std::uint64_t DesktopRegistrations::addPerWindow(PerWindowObservers<Handler>& observers, std::uint32_t windowID,
                                                 Handler handler) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    observers.emplace(token, PerWindow<Handler>{windowID, std::move(handler)});
  }
  interestChanged();
  return token;
}

template <typename Handler>
void DesktopRegistrations::removePerWindow(PerWindowObservers<Handler>& observers, std::uint64_t token) {
  {
    std::lock_guard lock(mutex_);
    if (observers.erase(token) == 0) return;
  }
  interestChanged();
}

WindowEventToken DesktopRegistrations::addWindowObserver(std::uint32_t windowID, WindowEventHandler handler) {
  return addPerWindow(windowObservers_, windowID, std::move(handler));
}

void DesktopRegistrations::removeWindowObserver(WindowEventToken token) { removePerWindow(windowObservers_, token); }

void DesktopRegistrations::postWindowEvent(WindowEvent event) {
  postToHandlers<WindowEventHandler>(event, [](DesktopRegistrations& self, const WindowEvent& posted) {
    std::vector<WindowEventHandler> handlers;
    for (const auto& [token, observer] : self.windowObservers_) {
      if (observer.windowID == posted.windowID) handlers.push_back(observer.handler);
    }
    // A window number can be given to a new window; its observers belong to the one destroyed.
    if (posted.kind == WindowEventKind::destroyed) {
      std::erase_if(self.windowObservers_, [&](const auto& entry) { return entry.second.windowID == posted.windowID; });
    }
    return handlers;
  });
}

std::size_t DesktopRegistrations::windowObserverCount() const {
  std::lock_guard lock(mutex_);
  return windowObservers_.size();
}

WindowChangeToken DesktopRegistrations::addWindowChangeObserver(std::uint32_t windowID, WindowChangeHandler handler) {
  return addPerWindow(windowChangeObservers_, windowID, std::move(handler));
}

void DesktopRegistrations::removeWindowChangeObserver(WindowChangeToken token) {
  removePerWindow(windowChangeObservers_, token);
}

void DesktopRegistrations::postWindowChanged(std::uint32_t windowID) {
  {
    std::lock_guard lock(mutex_);
    if (std::ranges::none_of(windowChangeObservers_, [&](const auto& entry) { return entry.second.windowID == windowID; })) {
      return;
    }
  }
  postToHandlers<WindowChangeHandler>(windowID, [](DesktopRegistrations& self, std::uint32_t posted) {
    std::vector<WindowChangeHandler> handlers;
    for (const auto& [token, observer] : self.windowChangeObservers_) {
      if (observer.windowID == posted) handlers.push_back(observer.handler);
    }
    return handlers;
  });
}

}  // namespace platform
