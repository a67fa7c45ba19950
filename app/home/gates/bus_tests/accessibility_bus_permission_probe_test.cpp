#include "app/home/gates/accessibility_bus_permission_probe.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/home/gates/home_permission_store.hpp"

namespace wayfern {
namespace {

// Runs the main context until `done` holds or five seconds pass.
template <class Condition>
bool iterateUntil(Condition done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  return done();
}

TEST(AccessibilityBusPermissionProbeTest, TrustFollowsTheAccessibilityBusBeingEnabledAndScreenRecordingIsGranted) {
  AccessibilityBusPermissionProbe probe;
  int changes = 0;
  probe.setChangeHandler([&] { ++changes; });
  ASSERT_TRUE(iterateUntil([&] { return probe.isReady(); })) << "no accessibility bus launcher on the session bus";
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(probe.read(), (SystemPermissionSnapshot{SystemPermissionAuthorization::notGranted,
                                                    SystemPermissionAuthorization::granted}));

  ASSERT_TRUE(enableAccessibilityBus());
  EXPECT_TRUE(iterateUntil([&] { return probe.read().accessibility == SystemPermissionAuthorization::granted; }));
  EXPECT_GE(changes, 2) << "the change is announced, not polled for";
}

}  // namespace
}  // namespace wayfern
