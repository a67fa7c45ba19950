#pragma once
// A desktop's side of status items for tests: a private session bus (a dbus-daemon of its own), a
// watcher that records the items registered with it, and a host that reads an item and clicks on it.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

// A new connection to the bus at `address`, its calls served on the caller's thread-default main context.
inline GDBusConnection* connectToSessionBus(const std::string& address) {
  GError* error = nullptr;
  auto* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) throw std::runtime_error(std::string("cannot connect: ") + error->message);
  return connection;
}

// A session bus of the test's own (a desktop session without a display), ended at the test's end or
// with the test process, however that ends.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    auto session = DesktopSession::start({.displayServer = false, .windowManager = false, .accessibilityBus = false});
    if (!session) throw std::runtime_error("cannot start a session bus: " + session.error());
    session_ = std::move(*session);
  }

  const std::string& address() const { return session_->sessionBusAddress(); }
  GDBusConnection* connect() const { return connectToSessionBus(address()); }

 private:
  std::unique_ptr<DesktopSession> session_;
};

// The desktop's side: a watcher that records the items registered with it, on a thread of its own so
// that the item's synchronous registration can be answered.
class TestWatcher {
 public:
  explicit TestWatcher(const PrivateSessionBus& bus) : TestWatcher(bus.address()) {}
  // The watcher of the session bus at `address` (a desktop session's own).
  explicit TestWatcher(std::string address) : thread_([this, address = std::move(address)] { serve(address); }) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  ~TestWatcher() {
    g_main_loop_quit(loop_);
    thread_.join();
  }

  std::vector<std::string> registered() {
    std::lock_guard lock(mutex_);
    return registered_;
  }

 private:
  void serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = connectToSessionBus(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        R"(<node><interface name="org.kde.StatusNotifierWatcher">
             <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
           </interface></node>)",
        nullptr);
    static const GDBusInterfaceVTable table = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* watcher = static_cast<TestWatcher*>(data);
          const gchar* service = nullptr;
          g_variant_get(parameters, "(&s)", &service);
          {
            std::lock_guard lock(watcher->mutex_);
            watcher->registered_.emplace_back(service);
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0], &table, this, nullptr,
                                      nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    g_main_loop_run(loop_);
    g_object_unref(connection);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::vector<std::string> registered_;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

// The host: calls an item over the bus and records the item's and its menu's signals, answered on the
// caller's thread.
class StatusNotifierTestHost {
 public:
  explicit StatusNotifierTestHost(const PrivateSessionBus& bus) : StatusNotifierTestHost(bus.address()) {}
  explicit StatusNotifierTestHost(const std::string& address) : connection_(connectToSessionBus(address)) {
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.kde.StatusNotifierItem", nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant*, gpointer data) {
          static_cast<StatusNotifierTestHost*>(data)->signals_.emplace_back(signal);
        },
        this, nullptr);
    menuSubscription_ = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "com.canonical.dbusmenu", nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* parameters,
           gpointer data) {
          gchar* printed = g_variant_print(parameters, FALSE);
          static_cast<StatusNotifierTestHost*>(data)->menuSignals_.push_back(std::string(signal) + " " + printed);
          g_free(printed);
        },
        this, nullptr);
  }
  ~StatusNotifierTestHost() {
    g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    g_dbus_connection_signal_unsubscribe(connection_, menuSubscription_);
    g_object_unref(connection_);
  }
  StatusNotifierTestHost(const StatusNotifierTestHost&) = delete;
  StatusNotifierTestHost& operator=(const StatusNotifierTestHost&) = delete;

  // The answer; a refusal throws with the error's message.
  GVariant* call(const std::string& destination, const char* path, const char* interface, const char* method,
                 GVariant* parameters) {
    struct Reply {
      bool arrived = false;
      GVariant* value = nullptr;
      std::string error;
    } reply;
    g_dbus_connection_call(
        connection_, destination.c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5'000,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* answered = static_cast<Reply*>(data);
          GError* error = nullptr;
          answered->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (error) answered->error = error->message;
          g_clear_error(&error);
          answered->arrived = true;
        },
        &reply);
    const auto giveUp = std::chrono::steady_clock::now() + foundation::testing::kWaitLimit;
    while (!reply.arrived && std::chrono::steady_clock::now() < giveUp) g_main_context_iteration(nullptr, TRUE);
    if (!reply.value) throw std::runtime_error(std::string("no answer to ") + method + ": " + reply.error);
    return reply.value;
  }

  // A call on the item whose answer carries nothing the test reads.
  void callItem(const std::string& name, const char* method, GVariant* parameters) {
    g_variant_unref(call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, parameters));
  }
  void callMenu(const std::string& name, const char* method, GVariant* parameters) {
    g_variant_unref(call(name, "/MenuBar", "com.canonical.dbusmenu", method, parameters));
  }

  // The answer of a menu method, printed.
  std::string menuAnswer(const std::string& name, const char* method, GVariant* parameters) {
    GVariant* answer = call(name, "/MenuBar", "com.canonical.dbusmenu", method, parameters);
    gchar* printed = g_variant_print(answer, FALSE);
    std::string text(printed);
    g_free(printed);
    g_variant_unref(answer);
    return text;
  }

  // The whole menu as the host reads it, printed.
  std::string menuLayout(const std::string& name) {
    GVariant* layout = call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    gchar* printed = g_variant_print(layout, FALSE);
    std::string text(printed);
    g_free(printed);
    g_variant_unref(layout);
    return text;
  }

  // The ids of the menu's entries labelled `label`, in the menu's order.
  std::vector<int> entriesLabelled(const std::string& name, const std::string& label) {
    GVariant* answer = call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    GVariant* layout = g_variant_get_child_value(answer, 1);
    auto found = labelled(layout, label);
    g_variant_unref(layout);
    g_variant_unref(answer);
    return found;
  }

  // A click on menu entry `id`, as the host sends it.
  void click(const std::string& name, int id) {
    callMenu(name, "Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  }

  // A string property as text; any other value printed. The menu's properties are on its own path.
  std::string property(const std::string& destination, const char* interface, const char* name) {
    const char* path = std::string_view(interface) == "com.canonical.dbusmenu" ? "/MenuBar" : "/StatusNotifierItem";
    GVariant* reply = call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, name));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string text;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
      text = g_variant_get_string(value, nullptr);
    } else {
      gchar* printed = g_variant_print(value, FALSE);
      text = printed;
      g_free(printed);
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return text;
  }

  bool hasOwner(const std::string& name) {
    GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                           g_variant_new("(s)", name.c_str()));
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
  }

  // The item signals received so far ("NewIcon", ...). A call to the item first: the bus delivers an
  // item's messages in order, so every signal it sent before answering has arrived.
  std::vector<std::string> signalsReceived(const std::string& name) {
    property(name, "org.kde.StatusNotifierItem", "Id");
    return signals_;
  }

  // The menu's signals received so far, each with its parameters printed, and forgets them.
  std::vector<std::string> takeMenuSignals(const std::string& name) {
    property(name, "org.kde.StatusNotifierItem", "Id");
    return std::exchange(menuSignals_, {});
  }

  GDBusConnection* connection() const { return connection_; }

 private:
  static std::vector<int> labelled(GVariant* item, const std::string& label) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    g_variant_get(item, "(i@a{sv}@av)", &id, &properties, &children);
    std::vector<int> found;
    const gchar* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text) && text == label) found.push_back(id);
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    GVariant* child = nullptr;
    while (g_variant_iter_loop(&iter, "v", &child)) {
      for (int inner : labelled(child, label)) found.push_back(inner);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    return found;
  }

  GDBusConnection* connection_;
  unsigned subscription_ = 0;
  unsigned menuSubscription_ = 0;
  std::vector<std::string> signals_;
  std::vector<std::string> menuSignals_;
};

}  // namespace platform::testing
