#pragma once
// For tests: a connection of the test's own to a bus (a desktop session's private one), which owns the
// well-known names of the services it stands in for and sends their signals.
#include <gio/gio.h>

#include <stdexcept>
#include <string>

namespace platform::testing {

class TestBusConnection {
 public:
  // Throws when the bus cannot be reached.
  explicit TestBusConnection(const std::string& address) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) throw failure("cannot connect to the test bus", error);
  }
  ~TestBusConnection() { g_object_unref(connection_); }
  TestBusConnection(const TestBusConnection&) = delete;
  TestBusConnection& operator=(const TestBusConnection&) = delete;

  // Throws unless it becomes the name's primary owner.
  void own(const char* name) {
    GError* error = nullptr;
    // Flag 4: fail rather than queue behind another owner.
    GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) throw failure(std::string("cannot ask for ") + name, error);
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1) throw std::runtime_error(std::string("not the primary owner of ") + name);
  }

  // A broadcast signal, flushed to the bus before it returns; takes `parameters` (floating). Throws
  // when it cannot be sent.
  void emit(const char* path, const char* interface, const char* member, GVariant* parameters) {
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(connection_, nullptr, path, interface, member, parameters, &error)) {
      throw failure("cannot send the signal", error);
    }
    if (!g_dbus_connection_flush_sync(connection_, nullptr, &error)) throw failure("cannot flush the signal", error);
  }

 private:
  static std::runtime_error failure(const std::string& what, GError* error) {
    std::runtime_error failed(what + ": " + error->message);
    g_error_free(error);
    return failed;
  }

  GDBusConnection* connection_ = nullptr;
};

}  // namespace platform::testing
