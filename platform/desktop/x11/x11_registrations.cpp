#include "platform/desktop/x11/x11_registrations.hpp"

#include <algorithm>
#include <utility>

namespace platform {

X11Registrations::X11Registrations(MainContextPost post) : post_(std::move(post)) {}

void X11Registrations::setInterestChanged(std::function<void()> interestChanged) {
  std::lock_guard lock(mutex_);
  interestChanged_ = std::move(interestChanged);
}

template <typename Handler, typename Value, typename Select>
void X11Registrations::postToHandlers(Value value, Select handlersOf) {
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

void X11Registrations::interestChanged() {
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    notify = interestChanged_;
  }
  if (notify) notify();
}

std::set<std::uint32_t> X11Registrations::wantedWindows() const {
  std::lock_guard lock(mutex_);
  std::set<std::uint32_t> wanted = notificationWindows_;
  for (const auto& [token, observer] : windowObservers_) wanted.insert(observer.windowID);
  return wanted;
}

void X11Registrations::addNotify(std::int32_t connection, WindowServerNotifyCallback callback, std::uint32_t eventType,
                                 std::uintptr_t context) {
  std::lock_guard lock(mutex_);
  notifies_.push_back({connection, callback, eventType, context});
}

bool X11Registrations::removeNotify(std::int32_t connection, WindowServerNotifyCallback callback,
                                    std::uint32_t eventType, std::uintptr_t context) {
  std::lock_guard lock(mutex_);
  return std::erase(notifies_, Notify{connection, callback, eventType, context}) > 0;
}

void X11Registrations::setNotificationWindows(std::span<const std::uint32_t> windowIDs) {
  {
    std::lock_guard lock(mutex_);
    notificationWindows_ = std::set<std::uint32_t>(windowIDs.begin(), windowIDs.end());
  }
  interestChanged();
}

void X11Registrations::deliverGeometry(std::uint32_t windowID, bool moved, bool resized) {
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

WorkspaceObserverToken X11Registrations::addWorkspaceObserver(std::string_view name,
                                                             WorkspaceNotificationHandler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  workspaceObservers_.emplace(token, WorkspaceObserver{std::string(name), std::move(handler)});
  return token;
}

void X11Registrations::removeWorkspaceObserver(WorkspaceObserverToken token) {
  std::lock_guard lock(mutex_);
  workspaceObservers_.erase(token);
}

void X11Registrations::postWorkspace(WorkspaceNotification notification) {
  postToHandlers<WorkspaceNotificationHandler>(std::move(notification), [](X11Registrations& self, const auto& posted) {
    std::vector<WorkspaceNotificationHandler> handlers;
    for (const auto& [token, observer] : self.workspaceObservers_) {
      if (observer.name == posted.name) handlers.push_back(observer.handler);
    }
    return handlers;
  });
}

PointerMonitorToken X11Registrations::addPointerMonitor(bool local, PointerEventMask mask, PointerEventHandler handler) {
  std::lock_guard lock(mutex_);
  const auto token = nextToken_++;
  pointerMonitors_.emplace(token, PointerEntry{local, mask, std::move(handler)});
  return token;
}

void X11Registrations::removePointerMonitor(PointerMonitorToken token) {
  std::lock_guard lock(mutex_);
  pointerMonitors_.erase(token);
}

void X11Registrations::postPointer(PointerEvent event) {
  postToHandlers<PointerEventHandler>(event, [](X11Registrations& self, const PointerEvent& posted) {
    std::vector<PointerEventHandler> handlers;
    for (const auto& [token, monitor] : self.pointerMonitors_) {
      if (!monitor.local && (monitor.mask & pointerEventMask(posted.type)) != 0) handlers.push_back(monitor.handler);
    }
    return handlers;
  });
}

WindowEventToken X11Registrations::addWindowObserver(std::uint32_t windowID, WindowEventHandler handler) {
  WindowEventToken token = 0;
  {
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    windowObservers_.emplace(token, WindowObserver{windowID, std::move(handler)});
  }
  interestChanged();
  return token;
}

void X11Registrations::removeWindowObserver(WindowEventToken token) {
  {
    std::lock_guard lock(mutex_);
    if (windowObservers_.erase(token) == 0) return;
  }
  interestChanged();
}

void X11Registrations::postWindowEvent(WindowEvent event) {
  postToHandlers<WindowEventHandler>(event, [](X11Registrations& self, const WindowEvent& posted) {
    std::vector<WindowEventHandler> handlers;
    for (const auto& [token, observer] : self.windowObservers_) {
      if (observer.windowID == posted.windowID) handlers.push_back(observer.handler);
    }
    return handlers;
  });
}

}  // namespace platform
