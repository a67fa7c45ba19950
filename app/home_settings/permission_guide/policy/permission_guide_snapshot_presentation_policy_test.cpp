#include "app/home_settings/permission_guide/policy/permission_guide_snapshot_presentation_policy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace {

using testing::evidenceOf;
using testing::geometryAt;
using GuideDecision = PermissionGuideSnapshotPresentationDecision;
using AwaitingReason = PermissionGuideSnapshotAwaitingReason;
using PresentationFailure = PermissionGuideSnapshotPresentationFailure;
using PresentationOutcome = std::expected<GuideDecision, PresentationFailure>;
using UnavailableReason = WindowFactUnavailableReason;
using FactKind = WindowObservedFactKind;
using EvidenceSource = WindowEvidenceSource;
using EvidenceReliability = WindowEvidenceReliability;
using GeometryFact = WindowFact<WindowGeometry>;
using LifecycleFact = WindowFact<WindowLifecycle>;
using VisibilityFact = WindowFact<WindowVisibility>;

const WindowIdentity kSettingsWindow{812, 4711};
const UnavailableReason kAccessibilityDenied = UnavailableReason::permissionDenied{EvidenceSource::accessibility};
const UnavailableReason kAccessibilityFailed = UnavailableReason::sourceFailed{EvidenceSource::accessibility};
const UnavailableReason kWindowServerFailed = UnavailableReason::sourceFailed{EvidenceSource::windowServer};

template <class Value>
WindowFact<Value> knownFact(Value value, std::vector<WindowEvidence> evidence) {
  return typename WindowFact<Value>::known{{std::move(value), std::move(evidence)}};
}
template <class Value>
WindowFact<Value> conflictedFact(std::vector<WindowFactCandidate<Value>> candidates) {
  return typename WindowFact<Value>::conflicted{std::move(candidates)};
}
template <class Value>
WindowFact<Value> unavailableFact(UnavailableReason reason, std::vector<WindowEvidence> evidence = {}) {
  return typename WindowFact<Value>::unavailable{std::move(reason), std::move(evidence)};
}

PresentationOutcome hiddenFor(SurfaceHiddenReason reason) { return GuideDecision::hidden{reason}; }
PresentationOutcome terminatedFor(PermissionGuideTerminationReason reason) { return GuideDecision::terminate{reason}; }
PresentationOutcome awaitingFact(FactKind kind, UnavailableReason reason = UnavailableReason::notObserved{}) {
  return GuideDecision::awaiting{AwaitingReason::fact{kind, std::move(reason)}};
}

// What a failed expectation prints: the decision's case and reason, or the failure's text.
std::string presentationOutcomeText(const PresentationOutcome& outcome) {
  if (!outcome) return outcome.error().describe();
  return std::visit(CaseVisitor{
                        [](const GuideDecision::awaiting& awaiting) {
                          const bool initial =
                              std::holds_alternative<AwaitingReason::initialRevision>(awaiting.reason.value);
                          return std::string(initial ? "awaiting(initialRevision)" : "awaiting(fact)");
                        },
                        [](const GuideDecision::hidden& hidden) {
                          return "hidden(" + std::string(foundation::caseName(hidden.reason)) + ")";
                        },
                        [](const GuideDecision::present& present) {
                          const auto& frame = present.geometry.frame.rawValue;
                          return "present(x: " + std::to_string(frame.x) + ")";
                        },
                        [](const GuideDecision::terminate& terminate) {
                          return "terminate(" + std::string(foundation::caseName(terminate.reason)) + ")";
                        },
                    },
                    outcome->value);
}

class PermissionGuideSnapshotPresentationPolicyTest : public ::testing::Test {
 protected:
  // A live, settled, on-screen window with a known geometry: the guide may be shown.
  WindowSnapshot presentable() const {
    WindowSnapshot snapshot = WindowSnapshot::initial(WindowObservationID::random(), kSettingsWindow);
    snapshot.revision = 3;
    snapshot.geometryRevision = {2};
    snapshot.lifecycle = knownFact(WindowLifecycle::live, {windowServer});
    snapshot.spacePhase = knownFact(DesktopSpacePhase::stable, {workspace});
    snapshot.visibility = knownFact(WindowVisibility::orderedOnScreen, {windowServer});
    snapshot.geometry = knownFact(first, {windowServer});
    snapshot.fullscreen = knownFact(WindowFullscreen::windowed, {accessibility});
    return snapshot;
  }
  PresentationOutcome presentedAt(const WindowGeometry& geometry) const { return GuideDecision::present{geometry}; }

  PermissionGuideSnapshotPresentationPolicy policy;
  WindowGeometry first = geometryAt(200, 150, 780, 640);
  WindowGeometry second = geometryAt(260, 150, 780, 640);
  WindowEvidence windowServer = evidenceOf(EvidenceSource::windowServer, EvidenceReliability::provisional);
  WindowEvidence windowServerAuthoritative =
      evidenceOf(EvidenceSource::windowServer, EvidenceReliability::authoritative);
  WindowEvidence accessibility = evidenceOf(EvidenceSource::accessibility, EvidenceReliability::authoritative);
  WindowEvidence accessibilityCorroborated =
      evidenceOf(EvidenceSource::accessibility, EvidenceReliability::corroborated);
  WindowEvidence workspace = evidenceOf(EvidenceSource::workspace, EvidenceReliability::corroborated);
};

struct DecisionCase {
  std::string name;
  std::function<void(WindowSnapshot&)> change;
  bool isTargetApplicationActive = true;
  PresentationOutcome expected;
};

TEST_F(PermissionGuideSnapshotPresentationPolicyTest, DecidesByLifecycleThenSpaceThenVisibilityThenGeometry) {
  const auto nothing = [](WindowSnapshot&) {};
  const UnavailableReason workspaceStreamEnded = UnavailableReason::sourceUnavailable{
      EvidenceSource::workspace, WindowSourceUnavailabilityReason::observationStreamEnded{EvidenceSource::workspace}};
  const UnavailableReason recordMissing = UnavailableReason::sourceUnavailable{
      EvidenceSource::windowServer, WindowSourceUnavailabilityReason::windowServerRecordMissing{}};
  const std::vector<DecisionCase> cases = {
      {"a presentable window while its application is active", nothing, true, presentedAt(first)},
      {"revision 0 waits even with every fact known", [](WindowSnapshot& s) { s.revision = 0; }, true,
       GuideDecision::awaiting{AwaitingReason::initialRevision{}}},
      {"revision 0 waits before a conflicted lifecycle",
       [&](WindowSnapshot& s) {
         s.revision = 0;
         s.lifecycle = conflictedFact<WindowLifecycle>({{WindowLifecycle::live, {windowServer}},
                                                        {WindowLifecycle::closed, {accessibility}}});
       },
       true, GuideDecision::awaiting{AwaitingReason::initialRevision{}}},
      {"minimized hides", [](WindowSnapshot& s) { s.lifecycle = knownFact(WindowLifecycle::minimized, {}); }, true,
       hiddenFor(SurfaceHiddenReason::targetMinimized)},
      {"closed ends the guide before an unavailable geometry",
       [&](WindowSnapshot& s) {
         s.lifecycle = knownFact(WindowLifecycle::closed, {windowServer});
         s.geometry = unavailableFact<WindowGeometry>(kWindowServerFailed, {windowServer});
       },
       true, terminatedFor(PermissionGuideTerminationReason::targetClosed)},
      {"closed ends the guide before a conflicted geometry",
       [&](WindowSnapshot& s) {
         s.lifecycle = knownFact(WindowLifecycle::closed, {windowServer});
         s.geometry = conflictedFact<WindowGeometry>({{first, {accessibility}}, {second, {accessibility}}});
       },
       false, terminatedFor(PermissionGuideTerminationReason::targetClosed)},
      {"a terminated process ends the guide",
       [](WindowSnapshot& s) { s.lifecycle = knownFact(WindowLifecycle::processTerminated, {}); }, true,
       terminatedFor(PermissionGuideTerminationReason::targetProcessTerminated)},
      {"a lifecycle not observed yet waits",
       [](WindowSnapshot& s) { s.lifecycle = LifecycleFact::notObserved(); }, true, awaitingFact(FactKind::lifecycle)},
      {"a lifecycle unavailable because the target closed ends the guide",
       [](WindowSnapshot& s) { s.lifecycle = unavailableFact<WindowLifecycle>(UnavailableReason::targetClosed{}); },
       true,
       terminatedFor(PermissionGuideTerminationReason::targetClosed)},
      {"a lifecycle the window server lost waits for the close",
       [&](WindowSnapshot& s) { s.lifecycle = unavailableFact<WindowLifecycle>(recordMissing, {windowServer}); }, true,
       awaitingFact(FactKind::lifecycle, recordMissing)},
      {"a visibility the window server lost waits while the lifecycle is still live",
       [&](WindowSnapshot& s) { s.visibility = unavailableFact<WindowVisibility>(recordMissing, {windowServer}); },
       true, awaitingFact(FactKind::visibility, recordMissing)},
      {"a lifecycle the source may not read fails with its reason and evidence",
       [&](WindowSnapshot& s) {
         s.lifecycle = unavailableFact<WindowLifecycle>(kAccessibilityDenied,
                                                        {accessibility, workspace});
       },
       true,
       std::unexpected(PresentationFailure::factUnavailable{
           FactKind::lifecycle, kSettingsWindow, kAccessibilityDenied,
           {accessibility, workspace}})},
      {"a conflicted lifecycle fails with every candidate's evidence in order",
       [&](WindowSnapshot& s) {
         s.lifecycle = conflictedFact<WindowLifecycle>({{WindowLifecycle::live, {windowServer, workspace}},
                                                        {WindowLifecycle::minimized, {accessibility}}});
       },
       true,
       std::unexpected(PresentationFailure::factConflict{FactKind::lifecycle, kSettingsWindow,
                                                         {windowServer, workspace, accessibility}})},
      {"a space transition hides before the visibility is read",
       [](WindowSnapshot& s) {
         s.spacePhase = knownFact(DesktopSpacePhase::transitioning, {});
         s.visibility = knownFact(WindowVisibility::notOrderedOnScreen, {});
       },
       true, hiddenFor(SurfaceHiddenReason::spaceTransition)},
      {"a space phase whose source went away fails",
       [&](WindowSnapshot& s) {
         s.spacePhase = unavailableFact<DesktopSpacePhase>(
             workspaceStreamEnded, {workspace});
       },
       true,
       std::unexpected(PresentationFailure::factUnavailable{
           FactKind::spacePhase, kSettingsWindow, workspaceStreamEnded, {workspace}})},
      {"a conflicted space phase fails",
       [&](WindowSnapshot& s) {
         s.spacePhase = conflictedFact<DesktopSpacePhase>({{DesktopSpacePhase::stable, {workspace}},
                                                           {DesktopSpacePhase::transitioning, {windowServer}}});
       },
       true,
       std::unexpected(
           PresentationFailure::factConflict{FactKind::spacePhase, kSettingsWindow, {workspace, windowServer}})},
      {"a window not on screen hides",
       [](WindowSnapshot& s) { s.visibility = knownFact(WindowVisibility::notOrderedOnScreen, {}); }, true,
       hiddenFor(SurfaceHiddenReason::targetUnavailable)},
      {"an on-screen window of an inactive application hides", nothing, false,
       hiddenFor(SurfaceHiddenReason::targetUnavailable)},
      {"a visibility not observed waits while active",
       [](WindowSnapshot& s) { s.visibility = VisibilityFact::notObserved(); }, true,
       awaitingFact(FactKind::visibility)},
      {"a visibility not observed waits while inactive",
       [](WindowSnapshot& s) { s.visibility = VisibilityFact::notObserved(); }, false,
       awaitingFact(FactKind::visibility)},
      {"a conflicted visibility fails whatever the flag",
       [&](WindowSnapshot& s) {
         s.visibility = conflictedFact<WindowVisibility>({{WindowVisibility::orderedOnScreen, {windowServer}},
                                                          {WindowVisibility::notOrderedOnScreen, {accessibility}}});
       },
       false,
       std::unexpected(
           PresentationFailure::factConflict{FactKind::visibility, kSettingsWindow, {windowServer, accessibility}})},
      {"a conflicted full-screen fact changes nothing",
       [&](WindowSnapshot& s) {
         s.fullscreen = conflictedFact<WindowFullscreen>({{WindowFullscreen::windowed, {windowServer}},
                                                          {WindowFullscreen::fullscreen, {accessibility}}});
       },
       true, presentedAt(first)},
      {"an unavailable full-screen fact changes nothing",
       [&](WindowSnapshot& s) {
         s.fullscreen = unavailableFact<WindowFullscreen>(kAccessibilityFailed);
       },
       true, presentedAt(first)},
      {"a geometry not observed waits", [](WindowSnapshot& s) { s.geometry = GeometryFact::notObserved(); }, true,
       awaitingFact(FactKind::geometry)},
      {"a geometry unavailable because the target closed ends the guide",
       [](WindowSnapshot& s) { s.geometry = unavailableFact<WindowGeometry>(UnavailableReason::targetClosed{}); }, true,
       terminatedFor(PermissionGuideTerminationReason::targetClosed)},
      {"a geometry whose source failed fails",
       [&](WindowSnapshot& s) {
         s.geometry = unavailableFact<WindowGeometry>(kWindowServerFailed, {windowServer});
       },
       true,
       std::unexpected(PresentationFailure::factUnavailable{
           FactKind::geometry, kSettingsWindow, kWindowServerFailed, {windowServer}})},
      {"conflicted geometry: the window server's candidate beats authoritative accessibility",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>({{first, {accessibility}}, {second, {windowServer}}});
       },
       true, presentedAt(second)},
      {"conflicted geometry: both from the window server, the authoritative one wins",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>(
             {{first, {windowServer}}, {second, {accessibilityCorroborated, windowServerAuthoritative}}});
       },
       true, presentedAt(second)},
      {"conflicted geometry: no window server, one authoritative",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>({{first, {workspace}}, {second, {accessibility}}});
       },
       true, presentedAt(second)},
      {"conflicted geometry: a candidate without evidence never qualifies",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>({{first, {}}, {second, {accessibilityCorroborated}}});
       },
       true,
       std::unexpected(
           PresentationFailure::factConflict{FactKind::geometry, kSettingsWindow, {accessibilityCorroborated}})},
      {"conflicted geometry: both from the window server and both authoritative fail",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>(
             {{first, {windowServerAuthoritative}}, {second, {accessibility, windowServerAuthoritative}}});
       },
       true,
       std::unexpected(PresentationFailure::factConflict{
            FactKind::geometry,
            kSettingsWindow,
            {windowServerAuthoritative, accessibility, windowServerAuthoritative}})},
      {"a conflicted geometry is not read while the application is inactive",
       [&](WindowSnapshot& s) {
         s.geometry = conflictedFact<WindowGeometry>({{first, {workspace}}, {second, {workspace}}});
       },
       false, hiddenFor(SurfaceHiddenReason::targetUnavailable)},
  };
  for (const auto& testCase : cases) {
    WindowSnapshot snapshot = presentable();
    testCase.change(snapshot);
    const auto decided = policy.decision(snapshot, testCase.isTargetApplicationActive);
    EXPECT_TRUE(decided == testCase.expected) << testCase.name << ": " << presentationOutcomeText(decided)
                                              << " where " << presentationOutcomeText(testCase.expected)
                                              << " was expected";
  }
}

TEST_F(PermissionGuideSnapshotPresentationPolicyTest, NoCandidatesLeaveAConflictWithoutEvidence) {
  EXPECT_EQ(policy.resolveConflictedGeometry({}, kSettingsWindow),
            std::unexpected(PresentationFailure::factConflict{FactKind::geometry, kSettingsWindow, {}}));
}

TEST_F(PermissionGuideSnapshotPresentationPolicyTest, FailuresNameTheFactTheWindowAndTheSources) {
  const PresentationFailure conflict =
      PresentationFailure::factConflict{FactKind::lifecycle, kSettingsWindow, {accessibility, windowServer}};
  EXPECT_EQ(conflict.describe(),
            "Wayfern.PermissionGuideSnapshotPresentationFailure.factConflict(kind: lifecycle, windowID: 812, "
            "processID: 4711, sources: [accessibility, windowServer])");
  const PresentationFailure unavailable = PresentationFailure::factUnavailable{
      FactKind::geometry, kSettingsWindow, kAccessibilityDenied, {accessibility}};
  EXPECT_EQ(unavailable.describe(),
            "Wayfern.PermissionGuideSnapshotPresentationFailure.factUnavailable(kind: geometry, windowID: 812, "
            "processID: 4711, reason: permissionDenied(accessibility), sources: [accessibility])");
}

}  // namespace
}  // namespace wayfern
