#pragma once
// The permissions as this desktop has them: Accessibility trust is the accessibility bus being enabled
// (the "IsEnabled" property of org.a11y.Status on the session bus, which its launcher announces when it
// changes), and X11 has no screen-recording permission, so Screen Recording is always granted.
//
// The bus's answer is cached by a proxy that follows its changes, so a read never waits on the bus;
// until the proxy is ready, or without a session bus or an accessibility bus launcher, trust reads as
// not granted. Main thread only.
#include "app/home/gates/system_permission_probe.hpp"

typedef struct _GDBusProxy GDBusProxy;
typedef struct _GCancellable GCancellable;

namespace wayfern {

class AccessibilityBusPermissionProbe final : public SystemPermissionProbe {
 public:
  AccessibilityBusPermissionProbe();
  ~AccessibilityBusPermissionProbe() override;
  AccessibilityBusPermissionProbe(const AccessibilityBusPermissionProbe&) = delete;
  AccessibilityBusPermissionProbe& operator=(const AccessibilityBusPermissionProbe&) = delete;

  SystemPermissionSnapshot read() override;
  bool isReady() const { return proxy_ != nullptr; }

 private:
  GCancellable* cancellable_ = nullptr;
  GDBusProxy* proxy_ = nullptr;
};

}  // namespace wayfern
