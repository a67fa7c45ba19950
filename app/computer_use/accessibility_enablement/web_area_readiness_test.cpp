// The web-area wait on the simulated accessibility layer and desktop, on the virtual clock, with real
// child processes as the targets.
#include "app/computer_use/accessibility_enablement/web_area_readiness.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/computer_use/accessibility_enablement/testing/enablement_driving.hpp"
#include "app/computer_use/accessibility_enablement/testing/target_process.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using platform::AccessibilityElement;
using platform::AccessibilityValue;

constexpr std::uint32_t kWindow = 41;

ComputerToolCallScope readinessScope(int thread) {
  return ComputerToolCallScope::runtime(
      AgentRuntimeGeneration{*foundation::Uuid::parse("00000000-0000-0000-0000-000000000002")},
      *ThreadID::initValidatingAppServerValue("thread-" + std::to_string(thread)),
      *AgentTurnID::initValidatingAppServerValue("turn-1"));
}

std::optional<foundation::Json> readinessEvidence(std::string_view status) {
  return foundation::Json(foundation::JsonObject{{"method", "webAreaReadiness"},
                                                 {"status", std::string(status)},
                                                 {"initialDelayMs", 100},
                                                 {"pollIntervalMs", 50},
                                                 {"timeoutMs", 1000}});
}

class WebAreaReadinessTest : public ::testing::Test {
 public:
  WebAreaReadinessTest() {
    desktop_.addWindow({.windowID = kWindow, .ownerProcessID = target_.processID(), .bounds = {0, 0, 400, 300}});
    const auto application = accessibility_.addApplication(target_.processID());
    window_ = accessibility_.addWindowElement(target_.processID(), kWindow);
    accessibility_.setAttribute(application, "AXWindows", AccessibilityValue::elements({window_}));
  }

  // The window's children: a group, made to look like web content when asked, holding `inside`.
  AccessibilityElement setContent(bool looksLikeWeb, std::vector<AccessibilityElement> inside = {}) {
    const auto group = accessibility_.addElement(target_.processID(), "AXGroup");
    if (looksLikeWeb) accessibility_.setAttribute(group, "ChromeAXNodeId", AccessibilityValue::string("7"));
    accessibility_.setAttribute(group, "AXChildren", AccessibilityValue::elements(inside));
    accessibility_.setAttribute(window_, "AXChildren", AccessibilityValue::elements({group}));
    return group;
  }
  AccessibilityElement webArea() { return accessibility_.addElement(target_.processID(), "AXWebArea"); }

  std::future<std::optional<foundation::Json>> start(const ComputerToolCallScope& scope, bool forceWait = false,
                                                     std::stop_token cancellation = {}) {
    return driving_.start(readiness_.prepare(target_.identity(), kWindow, scope, forceWait, std::move(cancellation)));
  }
  std::optional<foundation::Json> prepare(const ComputerToolCallScope& scope, bool forceWait = false) {
    auto future = start(scope, forceWait);
    return driving_.finish(future);
  }

  testing::EnablementDriving driving_;
  foundation::VirtualClock& clock_ = driving_.clock;
  testing::TargetProcess target_;
  platform::SimulatedDesktop desktop_;
  platform::SimulatedAccessibility accessibility_{&clock_, &desktop_};
  foundation::BlockingExecutor blocking_{1};
  AccessibilityWebReadiness readiness_{accessibility_, desktop_, clock_, blocking_};
  AccessibilityElement window_;
};

struct ReadinessCase {
  std::string name;
  // Builds the window's content.
  std::function<void(WebAreaReadinessTest&)> arrange;
  bool forceWait;
  std::optional<std::string> status;
  // Virtual time the wait took, from its start.
  std::chrono::milliseconds took;
};

TEST_F(WebAreaReadinessTest, WaitsOnlyForWebContentOrWhenForcedAndReportsHowItEnded) {
  const std::vector<ReadinessCase> cases = {
      {"content that does not look like web content", [](auto& t) { t.setContent(false, {t.webArea()}); }, false,
       std::nullopt, 0ms},
      {"a window without children", [](auto&) {}, false, std::nullopt, 0ms},
      {"a window without children, forced", [](auto&) {}, true, "timedOut", 1100ms},
      {"a web area from the start", [](auto& t) { t.setContent(true, {t.webArea()}); }, false, "observed", 100ms},
      {"a web area deeper down, forced", [](auto& t) {
         const auto inner = t.accessibility_.addElement(t.target_.processID(), "AXGroup");
         t.accessibility_.setAttribute(inner, "AXChildren", AccessibilityValue::elements({t.webArea()}));
         t.setContent(false, {inner});
       }, true, "observed", 100ms},
      {"web content that never shows a web area", [](auto& t) { t.setContent(true); }, false, "timedOut", 1100ms},
  };
  int thread = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    accessibility_.setAttribute(window_, "AXChildren", AccessibilityValue::elements({}));
    testCase.arrange(*this);
    const auto started = clock_.now();
    EXPECT_EQ(prepare(readinessScope(++thread), testCase.forceWait),
              testCase.status ? readinessEvidence(*testCase.status) : std::nullopt);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started);
    EXPECT_GE(took, testCase.took);
    EXPECT_LE(took, testCase.took + 60ms);
  }
}

TEST_F(WebAreaReadinessTest, AWebAreaThatAppearsDuringTheWaitIsObservedAtTheNextPoll) {
  const auto group = setContent(true);
  auto future = start(readinessScope(1));
  const auto started = clock_.now();
  driving_.driveUntil(future, started + 400ms);
  accessibility_.setAttribute(group, "AXChildren", AccessibilityValue::elements({webArea()}));
  EXPECT_EQ(driving_.finish(future), readinessEvidence("observed"));
  EXPECT_LE(clock_.now() - started, 460ms);
}

TEST_F(WebAreaReadinessTest, AWindowIsWaitedOnOncePerScopeUnlessTheWaitWasCutShort) {
  setContent(true, {webArea()});
  EXPECT_EQ(prepare(readinessScope(1)), readinessEvidence("observed"));
  EXPECT_EQ(prepare(readinessScope(1)), std::nullopt);
  // Another thread is another scope.
  EXPECT_EQ(prepare(readinessScope(2)), readinessEvidence("observed"));

  // While a wait runs, a second request of its scope returns at once.
  setContent(true);
  auto waiting = start(readinessScope(3));
  driving_.driveUntil(waiting, clock_.now() + 300ms);
  EXPECT_EQ(prepare(readinessScope(3)), std::nullopt);
  readiness_.cancelAll();
  EXPECT_EQ(driving_.finish(waiting), readinessEvidence("sessionReleased"));
  // Released attempts are forgotten, so the next request waits again.
  auto again = start(readinessScope(3));
  driving_.driveUntil(again, clock_.now() + 300ms);
  readiness_.releaseMatching([](const ComputerToolCallScope& scope) { return scope == readinessScope(3); });
  EXPECT_EQ(driving_.finish(again), readinessEvidence("sessionReleased"));
  // Releasing a scope forgets its finished attempts too.
  readiness_.releaseMatching([](const ComputerToolCallScope& scope) { return scope == readinessScope(1); });
  setContent(true, {webArea()});
  EXPECT_EQ(prepare(readinessScope(1)), readinessEvidence("observed"));
}

TEST_F(WebAreaReadinessTest, TheCallersCancellationEndsTheWait) {
  setContent(true);
  std::stop_source cancelled;
  cancelled.request_stop();
  EXPECT_EQ(driving_.runToEnd(readiness_.prepare(target_.identity(), kWindow, readinessScope(1), false,
                                                 cancelled.get_token())),
            readinessEvidence("cancelled"));

  std::stop_source cancelledLater;
  auto waiting = start(readinessScope(1), false, cancelledLater.get_token());
  driving_.driveUntil(waiting, clock_.now() + 300ms);
  cancelledLater.request_stop();
  EXPECT_EQ(driving_.finish(waiting), readinessEvidence("cancelled"));
  // A cancelled wait may be made again.
  setContent(true, {webArea()});
  EXPECT_EQ(prepare(readinessScope(1)), readinessEvidence("observed"));
}

TEST_F(WebAreaReadinessTest, AWindowThatChangesHandsOrAnUntrustedReadEndTheWait) {
  setContent(true);
  auto changing = start(readinessScope(1));
  driving_.driveUntil(changing, clock_.now() + 300ms);
  testing::TargetProcess other;
  desktop_.setWindowOwner(kWindow, other.processID());
  EXPECT_EQ(driving_.finish(changing), readinessEvidence("targetChanged"));

  desktop_.setWindowOwner(kWindow, target_.processID());
  auto untrusted = start(readinessScope(2));
  driving_.driveUntil(untrusted, clock_.now() + 300ms);
  accessibility_.setTrusted(false);
  EXPECT_EQ(driving_.finish(untrusted), readinessEvidence("permissionDenied"));
}

TEST_F(WebAreaReadinessTest, AnAttemptOfAProcessThatEndedIsForgotten) {
  setContent(true, {webArea()});
  EXPECT_EQ(prepare(readinessScope(1)), readinessEvidence("observed"));
  target_.quit();
  // The stale attempt no longer holds the request back: a new wait is made, and finds the target gone.
  EXPECT_EQ(prepare(readinessScope(1)), readinessEvidence("targetChanged"));
}

TEST_F(WebAreaReadinessTest, ASlowTargetCannotStretchAPollPastItsDeadline) {
  accessibility_.setCallLatency(target_.processID(), 300ms);
  // What resolving the window and looking at its first child take at this pace.
  setContent(false);
  auto started = clock_.now();
  EXPECT_EQ(prepare(readinessScope(1)), std::nullopt);
  const auto resolution = clock_.now() - started;

  setContent(true);
  started = clock_.now();
  EXPECT_EQ(prepare(readinessScope(2)), readinessEvidence("timedOut"));
  EXPECT_LE(clock_.now() - started, resolution + 100ms + 1000ms + 60ms);
}

}  // namespace
}  // namespace wayfern
