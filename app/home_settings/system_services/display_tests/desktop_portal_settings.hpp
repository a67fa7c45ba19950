#pragma once
// For the appearance tests: the desktop portal's Settings interface on the test's private session bus,
// served over a bus connection of its own, answering "Read" for org.freedesktop.appearance color-scheme
// and emitting "SettingChanged" on request.
#include <gio/gio.h>

#include <cstdint>
#include <stdexcept>

namespace wayfern::testing {

class DesktopPortalSettings {
 public:
  explicit DesktopPortalSettings(std::uint32_t colorScheme) : colorScheme_(colorScheme) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) throw std::runtime_error("no session bus");
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!connection_) throw std::runtime_error("cannot connect to the session bus");
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&DesktopPortalSettings::call, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!owned) throw std::runtime_error("cannot own the portal's name");
    g_variant_unref(owned);
  }
  ~DesktopPortalSettings() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  DesktopPortalSettings(const DesktopPortalSettings&) = delete;
  DesktopPortalSettings& operator=(const DesktopPortalSettings&) = delete;

  void change(std::uint32_t colorScheme) {
    colorScheme_ = colorScheme;
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/portal/desktop",
                                  "org.freedesktop.portal.Settings", "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(colorScheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

 private:
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.portal.Settings'>"
      "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='v' direction='out'/></method>"
      "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
      "</interface></node>";

  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    const gchar* group = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &group, &key);
    if (g_strcmp0(method, "Read") != 0 || g_strcmp0(group, "org.freedesktop.appearance") != 0 ||
        g_strcmp0(key, "color-scheme") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return;
    }
    // As older portals answer: the value wrapped in a second variant.
    const auto scheme = static_cast<DesktopPortalSettings*>(data)->colorScheme_;
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
  }

  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::uint32_t colorScheme_;
};

}  // namespace wayfern::testing
