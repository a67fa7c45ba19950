// The accessibility bus going away and coming back, as when its launcher ends and is started again:
// on a session bus of the test's own, with the system's at-spi-bus-launcher, which the test stops (the
// launcher and its bus daemon) and starts again.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/accessibility/atspi/atspi_bus.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace platform {
namespace {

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

  // The launcher, leading a process group with the bus daemon it starts.
  void startLauncher() {
    auto launcher = ChildProcess::spawn(ExecutableFile(kAccessibilityBusLauncher), {"--launch-immediately"},
                                        session_->clientEnvironment(), ProcessGroup::own, StandardErrorTarget::nullDevice);
    ASSERT_TRUE(launcher) << launcher.error().describe();
    launcher_.emplace(std::move(*launcher));
  }

  void stopLauncher() {
    ASSERT_EQ(::kill(-launcherProcessID(), SIGKILL), 0);
    ASSERT_TRUE(launcher_->waitForExit(20s).value_or(std::nullopt));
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

  std::unique_ptr<testing::DesktopSession> session_;
  std::optional<ChildProcess> launcher_;
};

TEST_F(AtspiBusReconnectionTest, CallsGoOnOverANewConnectionOnceTheBusIsBack) {
  std::unique_ptr<AtspiBus> bus;
  const auto openDeadline = std::chrono::steady_clock::now() + 20s;
  while (!bus && std::chrono::steady_clock::now() < openDeadline) {
    auto opened = AtspiBus::open(session_->sessionBusAddress(), 5s);
    if (opened) bus = std::move(*opened);
    else std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(bus) << "the launcher never named its bus";
  std::atomic<int> reconnected = 0;
  bus->onReconnected([&] { ++reconnected; });
  ASSERT_TRUE(listNames(*bus));
  GDBusConnection* first = bus->connection();
  EXPECT_EQ(bus->reconnections(), 0u);

  ASSERT_NO_FATAL_FAILURE(stopLauncher());
  // The connection to the bus daemon that ended closes.
  const auto closedBy = std::chrono::steady_clock::now() + 20s;
  while (!g_dbus_connection_is_closed(first) && std::chrono::steady_clock::now() < closedBy) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(g_dbus_connection_is_closed(first));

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

}  // namespace
}  // namespace platform
