#include "platform/desktop/permissions/accessibility_bus_status.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Runs the main context until `done` holds or `milliseconds` pass; the reads never block, so the answer
// only arrives through these iterations.
template <class Condition>
bool iterateUntil(Condition done, gint64 milliseconds = 5000) {
  const gint64 deadline = g_get_monotonic_time() + milliseconds * 1000;
  while (!done() && g_get_monotonic_time() < deadline) {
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
  iterateUntil([] { return false; }, 500);
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace platform
