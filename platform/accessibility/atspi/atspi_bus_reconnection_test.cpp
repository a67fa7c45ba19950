// The accessibility bus going away and coming back, as when its launcher ends and is started again:
// on a session bus of the test's own, with the system's at-spi-bus-launcher, which the test stops (the
// launcher and its bus daemon) and starts again.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

constexpr const char* kAccessibilityBusLauncher = "/usr/libexec/at-spi-bus-launcher";

class AtspiBusReconnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::DesktopSession::start({.displayServer = false, .windowManager = false, .accessibilityBus = false});
    ASSERT_TRUE(started) << started.error();
    session_ = std::move(*started);
    ASSERT_NO_FATAL_FAILURE(startLauncher());
  }
  // The launcher's bus daemon outlives a launcher killed alone: the group goes, as in a crash.
  void TearDown() override {
    if (launcher_) stopLauncher();
  }

  // The launcher, leading a process group with the bus daemon it starts.
  void startLauncher() {
    auto launcher = ChildProcess::spawn(ExecutableFile(kAccessibilityBusLauncher), {"--launch-immediately"},
                                        session_->clientEnvironment(), ProcessGroup::own, StandardErrorTarget::nullDevice);
    ASSERT_TRUE(launcher) << launcher.error().describe();
    launcher_.emplace(std::move(*launcher));
  }

  void stopLauncher() {
    ASSERT_EQ(::kill(-launcherProcessID(), SIGKILL), 0);
    ASSERT_TRUE(launcher_->waitForExit(kWaitLimit).value_or(std::nullopt));
    launcher_.reset();
  }

  pid_t launcherProcessID() const { return launcher_->processID(); }

  // The bus daemon's own answer: the names on the accessibility bus.
  static std::expected<AtspiVariant, AtspiCallError> listNames(const AtspiBus& bus) {
    return bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
                    "(as)", 2s);
  }

  // Calls until one is answered, for at most `limit`: a call while the bus is away fails, and the bus
  // is looked for again at most once a second.
  static bool answeredWithin(const AtspiBus& bus, std::chrono::seconds limit,
                             std::optional<AtspiCallError>* lastFailure = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto reply = listNames(bus);
      if (reply) return true;
      if (lastFailure != nullptr) *lastFailure = reply.error();
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The bus, once the launcher named it.
  std::unique_ptr<AtspiBus> openBus() {
    std::unique_ptr<AtspiBus> bus;
    const auto openDeadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!bus && std::chrono::steady_clock::now() < openDeadline) {
      auto opened = AtspiBus::open(session_->sessionBusAddress(), 5s);
      if (opened) bus = std::move(*opened);
      else std::this_thread::sleep_for(100ms);
    }
    return bus;
  }

  // The launcher that names the bus now stopped with its bus daemon, and the bus's connection to that
  // daemon closed. The named one may be a launcher the session bus started on a call of the old bus's
  // registry, not the test's own.
  void stopLauncherAndAwaitTheClose(const AtspiBus& bus) {
    GDBusConnection* first = bus.connection();
    const std::optional<pid_t> named = namingProcessID();
    ASSERT_TRUE(named) << "no launcher names the bus";
    if (launcher_ && *named == launcherProcessID()) {
      ASSERT_NO_FATAL_FAILURE(stopLauncher());
    } else {
      std::vector<pid_t> stopped{*named};
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(*named) + "/task")) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;) stopped.push_back(child);
      }
      for (const pid_t process : stopped) ::kill(process, SIGKILL);
    }
    const auto closedBy = std::chrono::steady_clock::now() + kWaitLimit;
    while (!g_dbus_connection_is_closed(first) && std::chrono::steady_clock::now() < closedBy) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(g_dbus_connection_is_closed(first));
  }

  // The process of the launcher that names the accessibility bus now.
  std::optional<pid_t> namingProcessID() const {
    const auto answer = sessionCall("GetConnectionUnixProcessID", "(u)");
    if (!answer) return std::nullopt;
    guint32 processID = 0;
    g_variant_get(answer->get(), "(u)", &processID);
    return static_cast<pid_t>(processID);
  }

  // The session bus's name of the launcher that names the accessibility bus now; empty for none.
  std::string launcherName() const {
    const auto answer = sessionCall("GetNameOwner", "(s)");
    if (!answer) return {};
    const gchar* name = nullptr;
    g_variant_get(answer->get(), "(&s)", &name);
    return name;
  }

  // The session bus daemon's answer about org.a11y.Bus, over a connection of the test's own.
  std::optional<AtspiVariant> sessionCall(const char* method, const char* replyType) const {
    GError* error = nullptr;
    GDBusConnection* session = g_dbus_connection_new_for_address_sync(
        session_->sessionBusAddress().c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (session == nullptr) {
      g_clear_error(&error);
      return std::nullopt;
    }
    GVariant* reply = g_dbus_connection_call_sync(session, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, g_variant_new("(s)", "org.a11y.Bus"),
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_clear_error(&error);
    g_dbus_connection_close_sync(session, nullptr, nullptr);
    g_object_unref(session);
    if (reply == nullptr) return std::nullopt;
    return AtspiVariant(reply);
  }

  std::unique_ptr<testing::DesktopSession> session_;
  std::optional<ChildProcess> launcher_;
};

TEST_F(AtspiBusReconnectionTest, CallsGoOnOverANewConnectionOnceTheBusIsBack) {
  const auto bus = openBus();
  ASSERT_TRUE(bus) << "the launcher never named its bus";
  std::atomic<int> reconnected = 0;
  bus->onReconnected([&] { ++reconnected; });
  ASSERT_TRUE(listNames(*bus));
  GDBusConnection* first = bus->connection();
  EXPECT_EQ(bus->reconnections(), 0u);

  ASSERT_NO_FATAL_FAILURE(stopLauncherAndAwaitTheClose(*bus));

  ASSERT_NO_FATAL_FAILURE(startLauncher());
  std::optional<AtspiCallError> failure;
  ASSERT_TRUE(answeredWithin(*bus, 30s, &failure))
      << "no answer once the bus was back; last failure: " << (failure ? failure->message : "none");
  EXPECT_EQ(bus->reconnections(), 1u);
  EXPECT_EQ(reconnected.load(), 1);
  EXPECT_NE(bus->connection(), first);
  EXPECT_FALSE(g_dbus_connection_is_closed(bus->connection()));
  // A batch goes over the new connection too.
  std::vector<AtspiCallRequest> batch;
  batch.push_back({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr, "(s)", 2s});
  const auto replies = bus->callAll(std::move(batch));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0]) << replies[0].error().message;
}

// Restarted again right after it came back (a crash soon after the last): the first call once each new
// launcher has named the bus is answered, however recently the bus was looked for, as a person's click
// right after the restart needs. No call is made while the bus is away (a look then would start a
// launcher through the session bus's activation).
TEST_F(AtspiBusReconnectionTest, TheFirstCallOnceEachNewLauncherNamesTheBusIsAnswered) {
  const auto bus = openBus();
  ASSERT_TRUE(bus) << "the launcher never named its bus";
  ASSERT_TRUE(listNames(*bus));
  for (std::uint64_t restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    const std::string stopped = launcherName();
    ASSERT_FALSE(stopped.empty());
    ASSERT_NO_FATAL_FAILURE(stopLauncherAndAwaitTheClose(*bus));
    ASSERT_NO_FATAL_FAILURE(startLauncher());
    // The session bus may name the stopped launcher a moment after its end: the new one is awaited.
    const auto namedBy = std::chrono::steady_clock::now() + 30s;
    std::string named;
    while ((named.empty() || named == stopped) && std::chrono::steady_clock::now() < namedBy) named = launcherName();
    ASSERT_FALSE(named.empty() || named == stopped) << "the new launcher never named its bus";
    const auto reply = listNames(*bus);
    EXPECT_TRUE(reply) << "the first call after the bus was named failed: " << reply.error().message;
    EXPECT_TRUE(bus->connected());
    EXPECT_EQ(bus->reconnections(), restart);
  }
}

}  // namespace
}  // namespace platform
