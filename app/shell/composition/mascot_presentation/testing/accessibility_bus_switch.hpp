#pragma once
// For tests and benchmarks: what a person does in the desktop's settings, turning the session's
// accessibility bus on or off, through its launcher's IsEnabled property. Waits for the launcher's answer;
// the failure's message, if any.
#include <gio/gio.h>

#include <optional>
#include <string>

namespace wayfern::testing {

inline std::optional<std::string> switchAccessibilityBus(const std::string& sessionBusAddress, bool enabled) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      sessionBusAddress.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection != nullptr) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(enabled)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(connection);
  }
  if (error == nullptr) return std::nullopt;
  std::string message = error->message;
  g_error_free(error);
  return message;
}

}  // namespace wayfern::testing
