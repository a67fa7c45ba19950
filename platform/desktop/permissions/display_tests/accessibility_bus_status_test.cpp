#include "foundation/testing/eventually.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
// Runs the main context until `done` holds or `limit` passes; the reads never block, so the answer only
// arrives through these iterations.
template <class Condition>
bool iterateUntil(Condition done, std::chrono::milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

TEST(AccessibilityBusStatusTest, TheBusIsReadAsItsLauncherAnnouncesItAndEnablingItIsAnnounced) {
  AccessibilityBusStatus status;
  // Nothing is known before the main context has run.
  EXPECT_FALSE(status.isSettled());
  EXPECT_FALSE(status.isEnabled());
  std::vector<std::string> seen;
  const auto first = status.addChangeObserver([&] { seen.push_back(status.isEnabled() ? "first on" : "first off"); });
  status.addChangeObserver([&] { seen.push_back(status.isEnabled() ? "second on" : "second off"); });
  ASSERT_TRUE(iterateUntil([&] { return status.isSettled(); })) << "no accessibility bus launcher on the session bus";
  EXPECT_EQ(seen, (std::vector<std::string>{"first off", "second off"}));
  EXPECT_FALSE(status.isEnabled());

  status.removeChangeObserver(first);
  seen.clear();
  ASSERT_TRUE(status.requestEnable());
  EXPECT_FALSE(status.isEnabled()) << "the request does not wait for the launcher's answer";
  EXPECT_TRUE(iterateUntil([&] { return status.isEnabled(); }));
  ASSERT_FALSE(seen.empty()) << "the change is announced, not polled for";
  EXPECT_EQ(seen.back(), "second on");
}

// The process that owns org.a11y.Bus on the session bus now (the launcher the session bus started on
// demand), as the bus daemon knows it; 0 when nobody owns it.
guint32 launcherProcessID() {
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (session == nullptr) return 0;
  GVariant* reply = g_dbus_connection_call_sync(session, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  guint32 process = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &process);
    g_variant_unref(reply);
  }
  g_object_unref(session);
  return process;
}

TEST(AccessibilityBusStatusTest, ABusWhoseLauncherEndedReadsAsNotEnabledUntilANewLauncherEnablesIt) {
  AccessibilityBusStatus status;
  ASSERT_TRUE(iterateUntil([&] { return status.isSettled(); })) << "no accessibility bus launcher on the session bus";
  ASSERT_TRUE(status.requestEnable());
  ASSERT_TRUE(iterateUntil([&] { return status.isEnabled(); }));
  int changes = 0;
  status.addChangeObserver([&] { ++changes; });

  const guint32 launcher = launcherProcessID();
  ASSERT_NE(launcher, 0u);
  ASSERT_EQ(::kill(static_cast<pid_t>(launcher), SIGKILL), 0);
  EXPECT_TRUE(iterateUntil([&] { return !status.isEnabled(); })) << "the bus still reads as enabled, its launcher gone";
  EXPECT_GE(changes, 1) << "the loss is announced";

  // A new launcher, started on demand by the request, is followed as the first was.
  ASSERT_TRUE(status.requestEnable());
  EXPECT_TRUE(iterateUntil([&] { return status.isEnabled(); }));
  EXPECT_NE(launcherProcessID(), launcher);
}

TEST(AccessibilityBusStatusTest, WithoutABusItSettlesAsNotEnabledAndCannotBeEnabled) {
  AccessibilityBusStatus status("unix:path=/nonexistent/corvane-talvo-test-bus");
  int changes = 0;
  status.addChangeObserver([&] { ++changes; });
  ASSERT_TRUE(iterateUntil([&] { return status.isSettled(); }));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(status.isEnabled());
  EXPECT_FALSE(status.requestEnable());
}

TEST(AccessibilityBusStatusTest, AnObjectGoneBeforeTheAnswerIsNeverWrittenTo) {
  int changes = 0;
  {
    AccessibilityBusStatus status;
    status.addChangeObserver([&] { ++changes; });
  }
  iterateUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace platform
