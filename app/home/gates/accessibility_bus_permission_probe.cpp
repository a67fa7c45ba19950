#include "app/home/gates/accessibility_bus_permission_probe.hpp"

#include <gio/gio.h>

namespace wayfern {

void AccessibilityBusPermissionProbe::takeProxy(GObject*, GAsyncResult* result, void* data) {
  GError* error = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, &error);
  if (!proxy) {
    // Cancelled (the probe is gone: `data` is not touched) or no session bus: trust stays not granted.
    g_error_free(error);
    return;
  }
  auto* self = static_cast<AccessibilityBusPermissionProbe*>(data);
  self->proxy_ = proxy;
  g_signal_connect_swapped(proxy, "g-properties-changed",
                           G_CALLBACK(+[](AccessibilityBusPermissionProbe* probe) { probe->announceChange(); }), self);
  self->announceChange();
}

void AccessibilityBusPermissionProbe::announceChange() const {
  if (changed_) changed_();
}

AccessibilityBusPermissionProbe::AccessibilityBusPermissionProbe() : cancellable_(g_cancellable_new()) {
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, GDBusProxyFlags(G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS | G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES), nullptr, "org.a11y.Bus",
                           "/org/a11y/bus", "org.a11y.Status", cancellable_, &takeProxy, this);
}

AccessibilityBusPermissionProbe::~AccessibilityBusPermissionProbe() {
  // The pending creation ends cancelled and never writes into this object again.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (proxy_) {
    g_signal_handlers_disconnect_by_data(proxy_, this);
    g_object_unref(proxy_);
  }
}

SystemPermissionSnapshot AccessibilityBusPermissionProbe::read() {
  SystemPermissionSnapshot snapshot;
  snapshot.screenCapture = SystemPermissionAuthorization::granted;
  if (!proxy_) return snapshot;
  if (GVariant* enabled = g_dbus_proxy_get_cached_property(proxy_, "IsEnabled")) {
    if (g_variant_is_of_type(enabled, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(enabled)) {
      snapshot.accessibility = SystemPermissionAuthorization::granted;
    }
    g_variant_unref(enabled);
  }
  return snapshot;
}

}  // namespace wayfern
