#pragma once
// The permissions as this desktop has them: Accessibility trust is the accessibility bus being enabled
// (the "IsEnabled" property of org.a11y.Status on the session bus, which its launcher announces when it
// changes), and X11 has no screen-recording permission, so Screen Recording is always granted.
//
// The bus's answer is cached by a proxy that follows its changes, so a read never waits on the bus;
// until the proxy is ready, or without a session bus or an accessibility bus launcher, trust reads as
// not granted. Main thread only.
#include <functional>

#include "app/home/gates/system_permission_probe.hpp"

typedef struct _GDBusProxy GDBusProxy;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

namespace wayfern {

class AccessibilityBusPermissionProbe final : public SystemPermissionProbe {
 public:
  AccessibilityBusPermissionProbe();
  ~AccessibilityBusPermissionProbe() override;
  AccessibilityBusPermissionProbe(const AccessibilityBusPermissionProbe&) = delete;
  AccessibilityBusPermissionProbe& operator=(const AccessibilityBusPermissionProbe&) = delete;

  SystemPermissionSnapshot read() override;
  bool isReady() const { return proxy_ != nullptr; }
  // Called when the bus's first answer arrives and whenever it announces a change.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  static void takeProxy(GObject*, GAsyncResult* result, void* data);
  void announceChange() const;

  GCancellable* cancellable_ = nullptr;
  GDBusProxy* proxy_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace wayfern
