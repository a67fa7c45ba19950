#include "app/companion/mascot_presentation/mascot_snapshot_presentation_policy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace mascot_snapshot_presentation_policy_test {

using Decision = MascotSnapshotPresentationDecision;
using SnapshotFailure = MascotSnapshotPresentationFailure;
using Awaiting = MascotSnapshotAwaitingReason;
using Unavailable = MascotTargetUnavailableReason;
using How = MascotPresentationGeometryDecision;
using Source = WindowEvidenceSource;
using Reliability = WindowEvidenceReliability;
using Outcome = std::expected<Decision, SnapshotFailure>;

const WindowIdentity kWindow{42, 900};
const WindowEvidence kAccessibility = wayfern::testing::evidenceOf(Source::accessibility);
const WindowEvidence kWorkspace = wayfern::testing::evidenceOf(Source::workspace);
const WindowEvidence kWindowServer = wayfern::testing::evidenceOf(Source::windowServer, Reliability::provisional);
const WindowEvidence kSpace = wayfern::testing::evidenceOf(Source::systemNotification);
const WindowGeometry kGeometry = wayfern::testing::geometryAt(100, 100);
const WindowGeometry kOtherGeometry = wayfern::testing::geometryAt(101, 100);

template <class Value>
WindowFact<Value> known(Value value, WindowEvidence evidence) {
  return typename WindowFact<Value>::known{{value, {evidence}}};
}

template <class Value>
WindowFact<Value> conflicted(std::vector<WindowFactCandidate<Value>> candidates) {
  return typename WindowFact<Value>::conflicted{std::move(candidates)};
}

template <class Value>
WindowFact<Value> unavailable(WindowFactUnavailableReason reason,
                              std::vector<WindowEvidence> evidence = {kAccessibility}) {
  return typename WindowFact<Value>::unavailable{std::move(reason), std::move(evidence)};
}

// A live, windowed, settled, visible window with a known geometry.
WindowSnapshot presentable() {
  WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID::random(), kWindow);
  snapshot.revision = 1;
  snapshot.lifecycle = known(WindowLifecycle::live, kAccessibility);
  snapshot.fullscreen = known(WindowFullscreen::windowed, kAccessibility);
  snapshot.spacePhase = known(DesktopSpacePhase::stable, kSpace);
  snapshot.visibility = known(WindowVisibility::orderedOnScreen, kWindowServer);
  snapshot.geometry = known(kGeometry, kAccessibility);
  return snapshot;
}

const WindowFactUnavailableReason kNotObserved = WindowFactUnavailableReason::notObserved{};
const WindowFactUnavailableReason kDenied = WindowFactUnavailableReason::permissionDenied{Source::accessibility};

TEST(MascotSnapshotPresentationPolicy, DecidesByTheFirstFactThatStopsEvaluationInFixedOrder) {
  const std::vector<WindowFactCandidate<WindowFullscreen>> fullscreenCandidates{
      {WindowFullscreen::windowed, {kAccessibility}}, {WindowFullscreen::fullscreen, {kWindowServer}}};
  struct Case {
    const char* name;
    std::function<void(WindowSnapshot&)> change;
    Outcome outcome;
  };
  const Case cases[] = {
      {"everything known", [](auto&) {}, Decision::present{{kGeometry, {kAccessibility}, How::known}}},
      {"full screen", [](auto& s) { s.fullscreen = known(WindowFullscreen::fullscreen, kAccessibility); },
       Decision::present{{kGeometry, {kAccessibility}, How::known}}},
      {"the first revision", [](auto& s) { s.revision = 0; }, Decision::awaiting{Awaiting::initialRevision{}}},
      {"lifecycle not observed, the rest conflicted",
       [&](auto& s) {
         s.lifecycle = unavailable<WindowLifecycle>(kNotObserved, {});
         s.fullscreen = conflicted(fullscreenCandidates);
         s.geometry = conflicted<WindowGeometry>({});
       },
       Decision::awaiting{Awaiting::lifecycle{kNotObserved}}},
      {"minimized with a conflicted geometry",
       [](auto& s) {
         s.lifecycle = known(WindowLifecycle::minimized, kWorkspace);
         s.geometry = conflicted<WindowGeometry>({});
       },
       Decision::unavailable{Unavailable::targetMinimized{kWindow}, {kWorkspace}}},
      {"closed", [](auto& s) { s.lifecycle = known(WindowLifecycle::closed, kAccessibility); },
       Decision::unavailable{Unavailable::targetClosed{kWindow}, {kAccessibility}}},
      {"process terminated", [](auto& s) { s.lifecycle = known(WindowLifecycle::processTerminated, kWorkspace); },
       Decision::unavailable{Unavailable::targetProcessTerminated{900}, {kWorkspace}}},
      {"full screen conflicted while the space changes",
       [&](auto& s) {
         s.fullscreen = conflicted(fullscreenCandidates);
         s.spacePhase = known(DesktopSpacePhase::transitioning, kSpace);
       },
       std::unexpected(SnapshotFailure::fullscreenConflict{kWindow, fullscreenCandidates})},
      {"full screen not observed", [](auto& s) { s.fullscreen = unavailable<WindowFullscreen>(kNotObserved); },
       Decision::awaiting{Awaiting::fullscreen{kNotObserved}}},
      {"space changing while not on screen",
       [](auto& s) {
         s.spacePhase = known(DesktopSpacePhase::transitioning, kSpace);
         s.visibility = known(WindowVisibility::notOrderedOnScreen, kWindowServer);
       },
       Decision::suspend{MascotPresentationSuspensionReason::spaceTransitioning, {kSpace}}},
      {"space phase not observed", [](auto& s) { s.spacePhase = unavailable<DesktopSpacePhase>(kNotObserved); },
       Decision::awaiting{Awaiting::spacePhase{kNotObserved}}},
      {"not on screen", [](auto& s) { s.visibility = known(WindowVisibility::notOrderedOnScreen, kWindowServer); },
       Decision::unavailable{Unavailable::targetNotOrderedOnScreen{kWindow}, {kWindowServer}}},
      {"visibility denied", [](auto& s) { s.visibility = unavailable<WindowVisibility>(kDenied); },
       Decision::unavailable{Unavailable::targetFactUnavailable{kWindow, WindowObservedFactKind::visibility, kDenied},
                             {kAccessibility}}},
      {"visibility gone with the window",
       [](auto& s) { s.visibility = unavailable<WindowVisibility>(WindowFactUnavailableReason::targetClosed{}); },
       Decision::unavailable{Unavailable::targetFactUnavailable{kWindow, WindowObservedFactKind::visibility,
                                                                WindowFactUnavailableReason::targetClosed{}},
                             {kAccessibility}}},
      {"geometry not observed", [](auto& s) { s.geometry = unavailable<WindowGeometry>(kNotObserved); },
       Decision::awaiting{Awaiting::geometry{kNotObserved}}},
      {"geometry source failed",
       [](auto& s) {
         s.geometry = unavailable<WindowGeometry>(WindowFactUnavailableReason::sourceFailed{Source::windowServer});
       },
       Decision::unavailable{
           Unavailable::targetFactUnavailable{kWindow, WindowObservedFactKind::geometry,
                                              WindowFactUnavailableReason::sourceFailed{Source::windowServer}},
           {kAccessibility}}},
      {"lifecycle conflicted",
       [](auto& s) {
         s.lifecycle = conflicted<WindowLifecycle>(
             {{WindowLifecycle::live, {kAccessibility}}, {WindowLifecycle::minimized, {kWorkspace}}});
       },
       std::unexpected(SnapshotFailure::lifecycleConflict{
           kWindow, {{WindowLifecycle::live, {kAccessibility}}, {WindowLifecycle::minimized, {kWorkspace}}}})},
  };
  for (const Case& c : cases) {
    WindowSnapshot snapshot = presentable();
    c.change(snapshot);
    EXPECT_EQ(MascotSnapshotPresentationPolicy{}.decide(snapshot, std::nullopt), c.outcome) << c.name;
  }
}

TEST(MascotSnapshotPresentationPolicy, SettlesAGeometryConflictByWindowServerThenAuthorityThenContinuity) {
  const WindowEvidence authoritativeServer = wayfern::testing::evidenceOf(Source::windowServer);
  const MascotGeometryConflictCandidate fromAccessibility{kGeometry, {kAccessibility}};
  const MascotGeometryConflictCandidate fromServer{kOtherGeometry, {kWindowServer}};
  const MascotGeometryConflictCandidate fromAuthoritativeServer{kOtherGeometry, {authoritativeServer}};
  const MascotGeometryConflictCandidate fromServerToo{kGeometry, {kWindowServer}};
  WindowGeometry otherDisplay = kOtherGeometry;
  otherDisplay.topRightDisplay = WindowTopRightDisplayGeometry::unavailable{DisplaySelectionError::noDisplays{}};
  struct Case {
    const char* name;
    std::vector<MascotGeometryConflictCandidate> candidates;
    std::optional<WindowGeometry> continuity;
    Outcome outcome;
  };
  const Case cases[] = {
      {"the one window-server candidate",
       {fromAccessibility, fromServer},
       std::nullopt,
       Decision::present{{kOtherGeometry, {kWindowServer}, How::windowServerDuringConflict}}},
      {"two window-server candidates, one authoritative",
       {fromServerToo, fromAuthoritativeServer},
       std::nullopt,
       Decision::present{{kOtherGeometry, {authoritativeServer}, How::authoritativeDuringConflict}}},
      {"authority looks at every candidate",
       {fromAccessibility, fromServer, fromServerToo},
       std::nullopt,
       Decision::present{{kGeometry, {kAccessibility}, How::authoritativeDuringConflict}}},
      {"neither authoritative, nothing presented before",
       {fromServerToo, fromServer},
       std::nullopt,
       std::unexpected(SnapshotFailure::geometryConflict{kWindow, {fromServerToo, fromServer}})},
      {"the one presented before",
       {fromServerToo, fromServer},
       kOtherGeometry,
       Decision::present{{kOtherGeometry, {kWindowServer}, How::continuityDuringConflict}}},
      {"presented before one point apart",
       {fromServerToo, fromServer},
       wayfern::testing::geometryAt(102, 100),
       std::unexpected(SnapshotFailure::geometryConflict{kWindow, {fromServerToo, fromServer}})},
      {"presented before on another top-right display",
       {fromServerToo, fromServer},
       otherDisplay,
       std::unexpected(SnapshotFailure::geometryConflict{kWindow, {fromServerToo, fromServer}})},
      {"no candidates at all", {}, kGeometry, std::unexpected(SnapshotFailure::geometryConflict{kWindow, {}})},
  };
  for (const Case& c : cases) {
    WindowSnapshot snapshot = presentable();
    snapshot.geometry = conflicted(c.candidates);
    EXPECT_EQ(MascotSnapshotPresentationPolicy{}.decide(snapshot, c.continuity), c.outcome) << c.name;
  }
}

}  // namespace mascot_snapshot_presentation_policy_test
}  // namespace wayfern
