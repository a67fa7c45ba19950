#include "app/home/gates/home_permission_gates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "app/home/gates/home_permission_store.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Answers what the test sets, counting the reads: the rate of reads is what polling is about.
class ScriptedPermissionProbe final : public SystemPermissionProbe {
 public:
  SystemPermissionSnapshot read() override {
    ++reads;
    return answer;
  }
  SystemPermissionSnapshot answer;
  int reads = 0;
};

struct LoggedPermissionEvent {
  std::string name;
  std::string permissionType;
  std::string entryPoint;
  bool operator==(const LoggedPermissionEvent&) const = default;
};

class HomePermissionGatesTest : public ::testing::Test {
 protected:
  HomePermissionGatesTest()
      : store(probe, {.promptForAccessibilityTrust =
                          [this] {
                            // As the application's requests do: the failure comes back to the store.
                            ++trustPrompts;
                            store.storeSystemPermissionRequestFailure(
                                trustPromptSucceeds ? std::nullopt
                                                    : std::optional(SystemPermissionRequestFailure::accessibilitySettingsOpenRejected));
                          },
                      .promptForScreenCaptureAccess = [this] { ++screenCapturePrompts; }}),
        // A strand, as the application's main executor is.
        gates({boost::asio::make_strand(io), &store, &probe, &clock, [this](std::string name, TelemetryParameters parameters) {
                 events.push_back(LoggedPermissionEvent{name, *findString(parameters, "permission_type"),
                                                        *findString(parameters, "entry_point")});
                 EXPECT_EQ(*findString(parameters, "surface"), "home");
               }}) {
    gates.start();
    io.poll();
    probe.reads = 0;
  }

  // Moves the virtual time on one second at a time and gives the reads made meanwhile.
  int readsDuring(seconds length) {
    const int before = probe.reads;
    clock.advance(length, [this] { io.poll(); });
    io.poll();
    return probe.reads - before;
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  foundation::VirtualClock clock;
  ScriptedPermissionProbe probe;
  int trustPrompts = 0;
  int screenCapturePrompts = 0;
  bool trustPromptSucceeds = true;
  HomePermissionStore store;
  std::vector<LoggedPermissionEvent> events;
  HomePermissionGates gates;
};

TEST_F(HomePermissionGatesTest, NothingIsPolledWithoutAGate) {
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::none);
  EXPECT_EQ(readsDuring(seconds(10)), 0);
}

TEST_F(HomePermissionGatesTest, TheAccessibilityGatePollsEverySecondUntilTrustIsGrantedThenShowsItsSuccess) {
  gates.requestAccessibility();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::accessibility);
  EXPECT_EQ(trustPrompts, 1);
  EXPECT_EQ((events.back()), (LoggedPermissionEvent{"permission_guide_opened", "accessibility", "permission_card"}));
  EXPECT_EQ(readsDuring(seconds(5)), 5);

  probe.answer.accessibility = SystemPermissionAuthorization::granted;
  EXPECT_EQ(readsDuring(seconds(1)), 1);
  EXPECT_EQ(gates.pollingState(), PermissionGatePollingState::accessibility(true));
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::accessibility);  // its success face
  EXPECT_EQ(readsDuring(seconds(10)), 0);
}

TEST_F(HomePermissionGatesTest, AllowingScreenCaptureFromTheSuccessFaceSwitchesThePollingToScreenRecording) {
  probe.answer.accessibility = SystemPermissionAuthorization::granted;
  store.refreshSystemPermissionSnapshot(probe.answer);
  store.recordGatedAction(AccessibilityGatedAction::newTask);
  io.poll();
  EXPECT_EQ(readsDuring(seconds(3)), 0) << "a gated action recorded with trust granted shows the success face";

  gates.requestScreenCaptureAfterAccessibility();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::screenCapture);
  EXPECT_FALSE(store.permissionState().pendingAccessibilityGatedAction);
  EXPECT_EQ(screenCapturePrompts, 1) << "the request goes to the application's requests";
  EXPECT_EQ((events.back()),
            (LoggedPermissionEvent{"permission_authorize_clicked", "screen_capture", "accessibility_success"}));
  const int readsAtOnce = probe.reads;
  EXPECT_EQ(readsDuring(seconds(4)), 4);
  EXPECT_GE(readsAtOnce, 1);

  probe.answer.screenCapture = SystemPermissionAuthorization::granted;
  EXPECT_EQ(readsDuring(seconds(1)), 1);
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::none) << "the gate closes by itself at the next poll";
  EXPECT_EQ(readsDuring(seconds(10)), 0);
}

TEST_F(HomePermissionGatesTest, ReturningToTheWindowClosesAGrantedScreenRecordingGateBetweenPolls) {
  gates.requestScreenCaptureFromCard();
  io.poll();
  readsDuring(seconds(2));
  probe.answer.screenCapture = SystemPermissionAuthorization::granted;
  clock.advance(milliseconds(300), [this] { io.poll(); });
  gates.sceneBecameActive();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::none);
  EXPECT_EQ(readsDuring(seconds(5)), 0);
}

TEST_F(HomePermissionGatesTest, AGatedActionReplacesTheScreenRecordingGateWhichReturnsWhenTheActionIsCleared) {
  gates.requestScreenCaptureFromCard();
  store.recordGatedAction(AccessibilityGatedAction::toggleMascotTarget);
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::accessibility);
  EXPECT_TRUE(gates.isScreenCaptureGatePresented());
  EXPECT_EQ(readsDuring(seconds(3)), 3) << "one run at a time";
  gates.cancelAccessibilityGate();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::screenCapture);
  EXPECT_EQ(readsDuring(seconds(3)), 3);
}

TEST_F(HomePermissionGatesTest, CancellingTheScreenRecordingGateClearsTheRecordedRequestFailure) {
  trustPromptSucceeds = false;
  gates.requestAccessibility();
  ASSERT_EQ(store.permissionState().requestFailure, SystemPermissionRequestFailure::accessibilitySettingsOpenRejected);
  gates.cancelAccessibilityGate();
  EXPECT_TRUE(store.permissionState().requestFailure) << "the Accessibility gate's cancel leaves the failure";

  gates.requestScreenCaptureFromCard();
  EXPECT_FALSE(store.permissionState().requestFailure) << "the screen-capture request clears it";
  gates.cancelScreenCaptureGate();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::none);
  EXPECT_EQ((events.back()), (LoggedPermissionEvent{"permission_guide_cancelled", "screen_capture", "permission_guide"}));
  EXPECT_EQ(readsDuring(seconds(5)), 0);
}

TEST_F(HomePermissionGatesTest, ContinuingWithoutScreenCaptureClosesTheGateAndAsksForNothing) {
  probe.answer.accessibility = SystemPermissionAuthorization::granted;
  store.refreshSystemPermissionSnapshot(probe.answer);
  store.recordGatedAction(AccessibilityGatedAction::openFromHome);
  gates.continueWithoutScreenCapture();
  io.poll();
  EXPECT_EQ(gates.gate(), HomePermissionGates::Gate::none);
  EXPECT_EQ((events.back()), (LoggedPermissionEvent{"permission_skipped", "screen_capture", "accessibility_success"}));
  EXPECT_EQ(trustPrompts, 0);
  EXPECT_EQ(readsDuring(seconds(5)), 0);
}

TEST(PermissionGatePollingStateTest, TheAccessibilityGateWinsAndCarriesWhetherTrustIsGranted) {
  HomePermissionState state;
  EXPECT_EQ(permissionGatePollingState(state, false), std::nullopt);
  EXPECT_EQ(permissionGatePollingState(state, true), PermissionGatePollingState::screenCapture());
  state.pendingAccessibilityGatedAction = AccessibilityGatedAction::newTask;
  EXPECT_EQ(permissionGatePollingState(state, true), PermissionGatePollingState::accessibility(false));
  state.snapshot.accessibility = SystemPermissionAuthorization::granted;
  EXPECT_EQ(permissionGatePollingState(state, true), PermissionGatePollingState::accessibility(true));
}

}  // namespace
}  // namespace wayfern
