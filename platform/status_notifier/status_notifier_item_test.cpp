// The status item against a watcher of our own on a private session bus (a dbus-daemon of its own).
#include "platform/status_notifier/status_notifier_item.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

// A dbus-daemon of the test's own, ended at the test's end.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    GError* error = nullptr;
    daemon_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon", "--session", "--nofork",
                               "--print-address=1", nullptr);
    if (!daemon_) throw std::runtime_error(std::string("cannot start dbus-daemon: ") + error->message);
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, &error);
    g_object_unref(lines);
    if (!line) throw std::runtime_error("dbus-daemon printed no address");
    address_ = line;
    g_free(line);
  }
  ~PrivateSessionBus() {
    g_subprocess_force_exit(daemon_);
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
  }

  // A new connection, its calls served on the caller's thread-default main context.
  GDBusConnection* connect() const {
    GError* error = nullptr;
    auto* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) throw std::runtime_error(std::string("cannot connect: ") + error->message);
    return connection;
  }

 private:
  GSubprocess* daemon_ = nullptr;
  std::string address_;
};

// The desktop's side: a watcher that records the items registered with it, on a thread of its own so
// that the item's synchronous registration can be answered.
class TestWatcher {
 public:
  explicit TestWatcher(const PrivateSessionBus& bus) : thread_([this, &bus] { serve(bus); }) {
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
  void serve(const PrivateSessionBus& bus) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = bus.connect();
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

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  ~StatusNotifierItemTest() override {
    if (host_) g_object_unref(host_);
    if (application_) g_object_unref(application_);
  }

  // A call from the host side, answered by the item on this thread's main context.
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

  // A click on menu entry `id`, as the host sends it.
  void click(const std::string& name, int id) {
    g_variant_unref(call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u)));
  }

  GVariant* call(const std::string& destination, const char* path, const char* interface, const char* method,
                 GVariant* parameters) {
    std::optional<GVariant*> reply;
    g_dbus_connection_call(
        host_, destination.c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          *static_cast<std::optional<GVariant*>*>(data) =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        },
        &reply);
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!reply && std::chrono::steady_clock::now() < giveUp) g_main_context_iteration(nullptr, TRUE);
    if (!reply || !*reply) throw std::runtime_error(std::string("no answer to ") + method);
    return *reply;
  }

  std::string property(const std::string& destination, const char* interface, const char* name) {
    GVariant* reply = call(destination, StatusNotifierItem::kItemPath.data(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", interface, name));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                                          : g_variant_print(value, FALSE);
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

  StatusNotifierItem::Configuration configuration() {
    return {.id = "corvane-talvo",
            .title = "Corvane Talvo",
            .iconName = "WayfernMenuBarIcon",
            .iconThemePath = "/icons",
            .menu = {{"Open Home", [this] { chosen_.push_back("home"); }},
                     {"", {}},
                     {"Quit", [this] { chosen_.push_back("quit"); }}},
            .activate = [this] { chosen_.push_back("activate"); }};
  }

  PrivateSessionBus bus_;
  GDBusConnection* application_ = bus_.connect();
  GDBusConnection* host_ = bus_.connect();
  std::vector<std::string> chosen_;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndServesItsPropertiesMenuAndClicks) {
  TestWatcher watcher(bus_);
  StatusNotifierItem item(configuration());
  ASSERT_TRUE(item.install(application_));
  ASSERT_EQ(watcher.registered().size(), 1u);
  const std::string name = watcher.registered()[0];
  EXPECT_TRUE(name.starts_with("org.kde.StatusNotifierItem-")) << name;

  EXPECT_EQ(property(name, "org.kde.StatusNotifierItem", "Id"), "corvane-talvo");
  EXPECT_EQ(property(name, "org.kde.StatusNotifierItem", "Title"), "Corvane Talvo");
  EXPECT_EQ(property(name, "org.kde.StatusNotifierItem", "Status"), "Active");
  EXPECT_EQ(property(name, "org.kde.StatusNotifierItem", "IconName"), "WayfernMenuBarIcon");
  EXPECT_EQ(property(name, "org.kde.StatusNotifierItem", "Menu"), "'/MenuBar'");

  EXPECT_EQ(menuLayout(name),
               "(1, (0, {'children-display': <'submenu'>}, "
               "[<(1, {'label': <'Open Home'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
               "<(2, {'type': <'separator'>}, @av [])>, "
               "<(3, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))");

  // A click on an entry runs its action; a separator and an unknown entry run nothing.
  for (int id : {3, 2, 9}) {
    click(name, id);
  }
  g_variant_unref(call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 0, 0)));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"quit", "activate"}));

  item.remove();
  EXPECT_FALSE(hasOwner(name)) << "the item kept its bus name";
}

TEST_F(StatusNotifierItemTest, TheMenuIsReplacedBeforeItOpensWithDisabledEntriesAndSubmenus) {
  TestWatcher watcher(bus_);
  auto settings = configuration();
  StatusNotifierItem* item = nullptr;
  settings.aboutToShow = [this, &item] {
    item->setMenu({{"Recent", {}, true, {{"First", [this] { chosen_.push_back("first"); }}, {"Loading", [this] { chosen_.push_back("loading"); }, false}}},
                   {"Quit", [this] { chosen_.push_back("quit"); }}});
  };
  StatusNotifierItem built(settings);
  item = &built;
  ASSERT_TRUE(built.install(application_));
  const std::string name = watcher.registered().at(0);
  GVariant* answer = call(name, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
  gboolean needUpdate = FALSE;
  g_variant_get(answer, "(b)", &needUpdate);
  g_variant_unref(answer);
  EXPECT_TRUE(needUpdate);

  EXPECT_EQ(menuLayout(name),
               "(2, (0, {'children-display': <'submenu'>}, "
               "[<(1, {'label': <'Recent'>, 'enabled': <true>, 'visible': <true>, 'children-display': <'submenu'>}, "
               "[<(2, {'label': <'First'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
               "<(3, {'label': <'Loading'>, 'enabled': <false>, 'visible': <true>}, @av [])>])>, "
               "<(4, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))");

  // A submenu's entry runs its action; a disabled one runs nothing.
  for (int id : {2, 3, 4}) {
    click(name, id);
  }
  EXPECT_EQ(chosen_, (std::vector<std::string>{"first", "quit"}));
}

TEST_F(StatusNotifierItemTest, WithoutAWatcherInstallFailsAndLeavesNothingOnTheBus) {
  StatusNotifierItem item(configuration());
  const auto installed = item.install(application_, 1'000);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().kind, StatusNotifierItemFailure::Kind::watcherUnavailable);
  EXPECT_FALSE(item.isInstalled());
  EXPECT_FALSE(hasOwner("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1"));
  EXPECT_FALSE(hasOwner("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-2"));
}

}  // namespace
}  // namespace platform
