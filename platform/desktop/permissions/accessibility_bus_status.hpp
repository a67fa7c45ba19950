#pragma once
// AccessibilityBusStatus: whether the session's accessibility bus is enabled ("IsEnabled" of
// org.a11y.Status at org.a11y.Bus /org/a11y/bus), which is what Accessibility trust means on this
// desktop: toolkits export their trees only while it is. The value is cached by a proxy that follows
// the bus launcher's change announcements, so a read never waits on the bus; until the proxy is ready,
// or without a reachable bus launcher, the bus reads as not enabled. Connecting is asynchronous too, so
// the object can be made on the main context. One object serves every reader of the application.
// Main context only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusProxy GDBusProxy;

namespace platform {

class AccessibilityBusStatus {
 public:
  // `sessionBusAddress` empty: the session bus of the environment.
  explicit AccessibilityBusStatus(const std::string& sessionBusAddress = {});
  ~AccessibilityBusStatus();
  AccessibilityBusStatus(const AccessibilityBusStatus&) = delete;
  AccessibilityBusStatus& operator=(const AccessibilityBusStatus&) = delete;

  bool isEnabled() const;
  // True once the bus launcher answered (or was found missing): reads from then on tell the bus's state.
  bool isSettled() const { return settled_; }
  // Asks the launcher to enable the bus, without waiting for its answer; false when no bus is reachable.
  bool requestEnable();
  // Called when the first answer arrives and whenever the launcher announces a change; the token
  // removes the observer. An observer may remove itself or others while it runs.
  std::uint64_t addChangeObserver(std::function<void()> observer);
  void removeChangeObserver(std::uint64_t token);

 private:
  static void takeSessionBus(void* source, void* result, void* self);
  static void takeConnection(void* source, void* result, void* self);
  void connected(GDBusConnection* connection);
  static void takeProxy(void* source, void* result, void* self);
  void settle();
  void announceChange();

  GCancellable* cancellable_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  GDBusProxy* proxy_ = nullptr;
  bool settled_ = false;
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserverToken_ = 0;
};

}  // namespace platform
