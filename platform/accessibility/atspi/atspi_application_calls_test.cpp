// Where an action goes, against an application of the test's own on an accessibility bus of the test's
// own: on the server the application offers when the process at the server's end is the application,
// else on the bus, and nothing at all to a server of another process.
#include "platform/accessibility/atspi/atspi_application_calls.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
constexpr char kActionPath[] = "/org/a11y/atspi/accessible/1";

constexpr char kInterfaces[] = R"xml(<node>
  <interface name="org.a11y.atspi.Application"><method name="GetApplicationBusAddress"><arg type="s" direction="out"/></method></interface>
  <interface name="org.a11y.atspi.Action"><method name="DoAction"><arg type="i" direction="in"/><arg type="b" direction="out"/></method></interface>
</node>)xml";

// An application on the accessibility bus with one action, offering `serverAddress` as its own
// server's (none: it has no such method), and a server of its own at `ownServerAddress`; each action
// it carries out is noted with the connection it came on ("bus" or "server"). Its calls are answered
// on this thread's main context.
class StandInApplication {
 public:
  StandInApplication(const std::string& busAddress, const std::string& ownServerAddress) {
    GError* error = nullptr;
    info_ = g_dbus_node_info_new_for_xml(kInterfaces, &error);
    bus_ = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(bus_, nullptr) << (error != nullptr ? error->message : "");
    if (bus_ == nullptr) return;
    registerOn(bus_, "bus", true);
    gchar* guid = g_dbus_generate_guid();
    server_ = g_dbus_server_new_sync(ownServerAddress.c_str(), G_DBUS_SERVER_FLAGS_NONE, guid, nullptr, nullptr, &error);
    g_free(guid);
    EXPECT_NE(server_, nullptr) << (error != nullptr ? error->message : "");
    if (server_ == nullptr) return;
    g_signal_connect(server_, "new-connection", G_CALLBACK(+[](GDBusServer*, GDBusConnection* connection, gpointer self) -> gboolean {
                       static_cast<StandInApplication*>(self)->registerOn(connection, "server", false);
                       g_object_ref(connection);
                       static_cast<StandInApplication*>(self)->accepted_.push_back(connection);
                       return TRUE;
                     }),
                     this);
    g_dbus_server_start(server_);
  }
  ~StandInApplication() {
    if (server_ != nullptr) {
      g_dbus_server_stop(server_);
      g_object_unref(server_);
    }
    for (auto* connection : accepted_) g_object_unref(connection);
    if (bus_ != nullptr) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    if (info_ != nullptr) g_dbus_node_info_unref(info_);
  }

  std::string name() const { return g_dbus_connection_get_unique_name(bus_); }
  std::optional<std::string> serverAddress;
  std::vector<std::string> actions;

 private:
  struct Registration {
    StandInApplication* application;
    std::string route;
  };

  void registerOn(GDBusConnection* connection, const std::string& route, bool withRoot) {
    static const GDBusInterfaceVTable vtable{
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
            GDBusMethodInvocation* invocation, gpointer data) {
          auto* registration = static_cast<Registration*>(data);
          auto* application = registration->application;
          if (std::string_view(method) == "DoAction") {
            application->actions.push_back(registration->route);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", TRUE));
          } else if (application->serverAddress) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", application->serverAddress->c_str()));
          } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
          }
        },
        nullptr, nullptr, {}};
    registrations_.push_back(std::make_unique<Registration>(Registration{this, route}));
    auto* data = registrations_.back().get();
    if (withRoot) {
      g_dbus_connection_register_object(connection, "/org/a11y/atspi/accessible/root", info_->interfaces[0], &vtable, data,
                                        nullptr, nullptr);
    }
    g_dbus_connection_register_object(connection, kActionPath, info_->interfaces[1], &vtable, data, nullptr, nullptr);
  }

  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusServer* server_ = nullptr;
  std::vector<GDBusConnection*> accepted_;
  std::vector<std::unique_ptr<Registration>> registrations_;
};

// A line the child prints, waited for a while.
std::string lineOf(ChildProcess& child) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + kWaitLimit;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd ready{child.standardOutput(), POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char chunk[64];
    const auto got = ::read(child.standardOutput(), chunk, sizeof chunk);
    if (got <= 0) break;
    line.append(chunk, static_cast<std::size_t>(got));
  }
  return line;
}

TEST(AtspiApplicationCallsTest, AnActionGoesOnTheApplicationsOwnServerOnlyWhenTheApplicationIsAtItsEnd) {
  auto session = testing::DesktopSession::start({.displayServer = false, .windowManager = false, .accessibilityBus = true});
  ASSERT_TRUE(session) << session.error();
  const foundation::testing::TemporaryDirectory folder;
  const auto ownServer = "unix:path=" + (folder.path() / "own").string();
  const auto otherSocket = folder.path() / "other";
  // A server of another process: it says how many bytes its first caller sent before hanging up.
  auto other = ChildProcess::spawn(ExecutableFile("/usr/bin/python3"),
                                   {"-c",
                                    "import socket, sys\n"
                                    "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1)\n"
                                    "print('listening', flush=True)\n"
                                    "c, _ = s.accept(); n = 0\n"
                                    "while (b := c.recv(4096)): n += len(b)\n"
                                    "print(n, flush=True)\n",
                                    otherSocket.string()},
                                   {}, ProcessGroup::own);
  ASSERT_TRUE(other) << other.error().describe();
  ASSERT_EQ(lineOf(*other), "listening\n");

  auto bus = AtspiBus::open((*session)->sessionBusAddress(), std::chrono::seconds(5));
  ASSERT_TRUE(bus) << bus.error();
  GError* error = nullptr;
  GDBusConnection* sessionBus = g_dbus_connection_new_for_address_sync(
      (*session)->sessionBusAddress().c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr,
      nullptr, &error);
  ASSERT_NE(sessionBus, nullptr);
  GVariant* address = g_dbus_connection_call_sync(sessionBus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(address, nullptr);
  const gchar* accessibilityBus = nullptr;
  g_variant_get(address, "(&s)", &accessibilityBus);
  StandInApplication application(accessibilityBus, ownServer);
  g_variant_unref(address);
  g_object_unref(sessionBus);
  ASSERT_FALSE(::testing::Test::HasFailure());

  struct Case {
    std::string name;
    std::optional<std::string> offered;
    std::string route;
  };
  const Case cases[] = {
      {"no server offered", std::nullopt, "bus"},
      {"its own server", ownServer, "server"},
      {"another process's server", "unix:path=" + otherSocket.string(), "bus"},
      {"no local socket", "tcp:host=127.0.0.1,port=1", "bus"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    application.serverAddress = testCase.offered;
    application.actions.clear();
    // The call blocks its thread while this one answers it.
    std::atomic<bool> done = false;
    AtspiReply reply = std::unexpected(AtspiCallError{AtspiCallFailure::timedOut, "not made"});
    std::thread caller([&] {
      reply = (*bus)->callApplicationCode(application.name(), kActionPath, "org.a11y.atspi.Action", "DoAction",
                                          g_variant_new("(i)", 0), "(b)", std::chrono::seconds(5));
      done = true;
      g_main_context_wakeup(nullptr);
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    caller.join();
    ASSERT_TRUE(reply) << reply.error().message;
    gboolean pressed = FALSE;
    g_variant_get(reply->get(), "(b)", &pressed);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(application.actions, std::vector<std::string>{testCase.route});
  }
  EXPECT_EQ(lineOf(*other), "0\n") << "something was sent to another process's server";
}

}  // namespace
}  // namespace platform
