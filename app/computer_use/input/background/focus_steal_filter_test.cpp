// The focus-steal filter's decisions: which notifications count as caused by synthetic focus, what is
// dropped, when stolen key focus is given back (over the simulated desktop's activation), and how the
// diagnostics and the external input sequence grow.
#include "app/computer_use/input/background/focus_steal_filter.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using platform::FocusFilterVerdict;
using platform::FocusStreamEvent;
using platform::FocusStreamEventType;

constexpr std::int32_t kGuarded = 40;
constexpr std::int32_t kPerson = 41;
constexpr std::uint32_t kPersonWindow = 7;
constexpr std::uint32_t kGuardedWindow = 8;
constexpr FocusStealUptime kActionAt = 10'000'000'000;
constexpr FocusStealUptime kMillisecondNs = 1'000'000;

FocusStreamEvent focusNotification(std::int64_t subtype, std::int64_t subject = kGuarded, std::int64_t theft = kPersonWindow) {
  return {FocusStreamEventType::notification, subtype, kPerson, subject, theft};
}

FocusStreamEvent personPress(FocusStreamEventType type) { return {type, 0, 0, 0, 0}; }

class FocusStealFilterTest : public ::testing::Test {
 protected:
  FocusStealFilterTest() {
    desktop.addWindow({.windowID = kGuardedWindow, .ownerProcessID = kGuarded, .bounds = {0, 0, 100, 100}});
    desktop.addWindow({.windowID = kPersonWindow, .ownerProcessID = kPerson, .bounds = {200, 0, 100, 100}});
    state.snapshot.processIDs.insert(kGuarded);
    state.snapshot.syntheticActionUptimeNanoseconds[kGuarded] = kActionAt;
  }

  FocusFilterVerdict filter(const FocusStreamEvent& event, FocusStealUptime now) {
    return filterFocusStreamEvent(state, event, now, settler);
  }

  platform::SimulatedDesktop desktop;
  MacOSComputerApplicationActivationSettler settler{&desktop};
  MacOSComputerFocusStealFilterState state;
};

TEST_F(FocusStealFilterTest, DecidesOnFocusNotificationsByProtectionAndAge) {
  struct Case {
    const char* name;
    FocusStreamEvent event;
    FocusStealUptime at;
    std::optional<FocusStealUptime> personPressedAt;
    FocusFilterVerdict verdict;
    std::int64_t suppressed;
    std::int64_t released;
  };
  const std::vector<Case> cases{
      {"activation 0.5 s after the action", focusNotification(2), kActionAt + 500 * kMillisecondNs, {}, FocusFilterVerdict::drop, 1, 0},
      {"activation 1.2 s after the action", focusNotification(2), kActionAt + 1200 * kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"activation at the second's end", focusNotification(2), kActionAt + 1000 * kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"activation before the action", focusNotification(2), kActionAt - kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"activation of another process", focusNotification(2, kPerson), kActionAt + kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"activation 1 s after a key press", focusNotification(2), kActionAt + 500 * kMillisecondNs, kActionAt - 500 * kMillisecondNs,
       FocusFilterVerdict::pass, 0, 0},
      {"activation 1.1 s after a key press", focusNotification(2), kActionAt + 500 * kMillisecondNs, kActionAt - 600 * kMillisecondNs,
       FocusFilterVerdict::drop, 1, 0},
      {"activation before a later press", focusNotification(2), kActionAt + 500 * kMillisecondNs, kActionAt + 600 * kMillisecondNs,
       FocusFilterVerdict::drop, 1, 0},
      {"key focus taken", focusNotification(0xF102), kActionAt + 100 * kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 1},
      {"key focus taken late", focusNotification(0xF102), kActionAt + 1100 * kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"another subtype", focusNotification(7), kActionAt + 100 * kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
      {"subject beyond 32 bits", focusNotification(2, std::int64_t{1} << 40), kActionAt + kMillisecondNs, {}, FocusFilterVerdict::pass, 0, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    state.snapshot.resetDiagnostics();
    state.snapshot.externalInputUptimeNanoseconds = testCase.personPressedAt;
    ASSERT_EQ(desktop.activateWindow(kGuardedWindow), 0);
    EXPECT_EQ(filter(testCase.event, testCase.at), testCase.verdict);
    EXPECT_EQ(state.snapshot.notificationCount, 1);
    EXPECT_EQ(state.snapshot.suppressedCount, testCase.suppressed);
    EXPECT_EQ(state.snapshot.releasedFocusTheftCount, testCase.released);
    // A release activates again the window that held the focus.
    EXPECT_EQ(desktop.activeWindow(), testCase.released == 1 ? kPersonWindow : kGuardedWindow);
  }
}

TEST_F(FocusStealFilterTest, PersonsPressesCountAndPass) {
  for (const auto type : {FocusStreamEventType::leftMouseDown, FocusStreamEventType::rightMouseDown,
                          FocusStreamEventType::otherMouseDown, FocusStreamEventType::keyDown}) {
    EXPECT_EQ(filter(personPress(type), kActionAt + 5), FocusFilterVerdict::pass);
  }
  EXPECT_EQ(state.snapshot.externalInputSequence, 4u);
  EXPECT_EQ(state.snapshot.externalInputUptimeNanoseconds, kActionAt + 5);
  EXPECT_EQ(state.snapshot.notificationCount, 0);
}

TEST_F(FocusStealFilterTest, RecordsEveryReleaseOutcome) {
  // Released, refused by the desktop, an identifier beyond 32 bits, no desktop to ask.
  desktop.failNextCalls(platform::SimulatedDesktopOperation::activateWindow, 9);
  EXPECT_EQ(filter(focusNotification(0xF102), kActionAt + kMillisecondNs), FocusFilterVerdict::pass);
  EXPECT_EQ(filter(focusNotification(0xF102), kActionAt + kMillisecondNs), FocusFilterVerdict::pass);
  EXPECT_EQ(filter(focusNotification(0xF102, kGuarded, std::int64_t{1} << 33), kActionAt + kMillisecondNs), FocusFilterVerdict::pass);
  const MacOSComputerApplicationActivationSettler noDesktop{nullptr};
  filterFocusStreamEvent(state, focusNotification(0xF102, kGuarded, 99), kActionAt + kMillisecondNs, noDesktop);
  EXPECT_EQ(state.snapshot.releaseStatuses, (std::vector<std::int32_t>{9, 0, -1, -2}));
  EXPECT_EQ(state.snapshot.focusTheftIDs, (std::vector<std::uint32_t>{kPersonWindow, 99}));
  EXPECT_EQ(state.snapshot.releasedFocusTheftCount, 1);
}

TEST_F(FocusStealFilterTest, DiagnosticListsStopAtTwelveWhileCountsGoOn) {
  for (std::int64_t index = 0; index < 20; ++index) {
    filter({FocusStreamEventType::notification, 100 + index, 1000 + index, 2000 + index, 0}, kActionAt + kMillisecondNs);
  }
  EXPECT_EQ(state.snapshot.notificationCount, 20);
  EXPECT_EQ(state.snapshot.subtypes.size(), kFocusStealDiagnosticListLimit);
  EXPECT_EQ(state.snapshot.targetProcessIDs.size(), kFocusStealDiagnosticListLimit);
  EXPECT_EQ(state.snapshot.subjectProcessIDs.size(), kFocusStealDiagnosticListLimit);
  EXPECT_EQ(state.snapshot.subtypes.back(), 111);
  const auto evidence = state.snapshot.evidence(kGuarded);
  EXPECT_EQ(evidence.observedNotificationCount, 20);
  EXPECT_EQ(evidence.targetProcessID, kGuarded);
}

}  // namespace
}  // namespace wayfern
