#include "platform/desktop/permissions/accessibility_bus_status.hpp"

#include <gio/gio.h>

namespace platform {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kEnabledProperty = "IsEnabled";
constexpr int kSetTimeoutMilliseconds = 5000;

// A cancelled step belongs to a status object that is gone.
bool isCancellation(const GError* error) {
  return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

AccessibilityBusStatus::AccessibilityBusStatus(const std::string& sessionBusAddress)
    : cancellable_(g_cancellable_new()) {
  const auto connected = reinterpret_cast<GAsyncReadyCallback>(&takeConnection);
  if (sessionBusAddress.empty()) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, reinterpret_cast<GAsyncReadyCallback>(&takeSessionBus), this);
  } else {
    g_dbus_connection_new_for_address(
        sessionBusAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, connected, this);
  }
}

AccessibilityBusStatus::~AccessibilityBusStatus() {
  // Pending steps end cancelled and never write into this object again.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (proxy_) {
    g_signal_handlers_disconnect_by_data(proxy_, this);
    g_object_unref(proxy_);
  }
  if (connection_) g_object_unref(connection_);
}

void AccessibilityBusStatus::takeSessionBus(void*, void* result, void* data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(G_ASYNC_RESULT(result), &error);
  if (!isCancellation(error)) static_cast<AccessibilityBusStatus*>(data)->connected(connection);
  if (error) g_error_free(error);
}

void AccessibilityBusStatus::takeConnection(void*, void* result, void* data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(G_ASYNC_RESULT(result), &error);
  if (!isCancellation(error)) static_cast<AccessibilityBusStatus*>(data)->connected(connection);
  if (error) g_error_free(error);
}

void AccessibilityBusStatus::connected(GDBusConnection* connection) {
  if (!connection) {
    settle();
    return;
  }
  connection_ = connection;
  g_dbus_proxy_new(connection,
                   GDBusProxyFlags(G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS |
                                   G_DBUS_PROXY_FLAGS_GET_INVALIDATED_PROPERTIES),
                   nullptr, kBusName, kBusPath, kStatusInterface, cancellable_,
                   reinterpret_cast<GAsyncReadyCallback>(&takeProxy), this);
}

void AccessibilityBusStatus::takeProxy(void*, void* result, void* data) {
  GError* error = nullptr;
  GDBusProxy* proxy = g_dbus_proxy_new_finish(G_ASYNC_RESULT(result), &error);
  if (!proxy) {
    // Cancelled: this object is gone and is not touched.
    if (!isCancellation(error)) static_cast<AccessibilityBusStatus*>(data)->settle();
    g_error_free(error);
    return;
  }
  auto* self = static_cast<AccessibilityBusStatus*>(data);
  self->proxy_ = proxy;
  g_signal_connect_swapped(proxy, "g-properties-changed",
                           G_CALLBACK(+[](AccessibilityBusStatus* status) { status->announceChange(); }),
                           self);
  self->settle();
}

void AccessibilityBusStatus::settle() {
  settled_ = true;
  announceChange();
}

std::uint64_t AccessibilityBusStatus::addChangeObserver(std::function<void()> observer) {
  observers_.emplace(++nextObserverToken_, std::move(observer));
  return nextObserverToken_;
}

void AccessibilityBusStatus::removeChangeObserver(std::uint64_t token) { observers_.erase(token); }

void AccessibilityBusStatus::announceChange() {
  auto observers = observers_;
  for (auto& [token, observer] : observers) {
    if (observers_.contains(token)) observer();
  }
}

bool AccessibilityBusStatus::isEnabled() const {
  if (!proxy_) return false;
  GVariant* enabled = g_dbus_proxy_get_cached_property(proxy_, kEnabledProperty);
  if (!enabled) return false;
  const bool value = g_variant_is_of_type(enabled, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(enabled);
  g_variant_unref(enabled);
  return value;
}

bool AccessibilityBusStatus::requestEnable() {
  if (!connection_) return false;
  g_dbus_connection_call(connection_, kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", kStatusInterface, kEnabledProperty, g_variant_new_boolean(TRUE)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, kSetTimeoutMilliseconds, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace platform
