#pragma once
// What the target resolver reports, one event at a time on its stream: evaluations beginning and ending
// (with a target, without one, in contradiction or failed), the incidents of its sources, and a failure
// before any selection existed.
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct MascotTargetApplicationBasis {
  // The frontmost application as the workspace reports it.
  OBSERVATION_CASE(workspace, std::int32_t processID = 0;);
  // The visually frontmost eligible window belongs to another process, which was adopted instead.
  OBSERVATION_CASE(windowServerVisualFrontmost, std::int32_t workspaceProcessID = 0;
                   std::int32_t selectedProcessID = 0;);
  OBSERVATION_CASES(MascotTargetApplicationBasis, workspace, windowServerVisualFrontmost);
};

struct MascotResolvedWindowTarget {
  MascotTargetEvaluationContext evaluation;
  WindowIdentity identity;
  MascotTargetApplicationBasis applicationBasis;
  WindowEvidenceBundle evidence;  // the on-screen order's first, then other sources'
  MascotFullscreenWindowFrameResolution fullscreenWindowFrame;
  // Present when the decision took the pointer into account.
  std::optional<MascotPointerDisplaySelection> pointerDisplaySelection;
};

// One source's claim that a window is the target.
struct MascotTargetClaim {
  WindowIdentity identity;
  WindowEvidence evidence;
  friend bool operator==(const MascotTargetClaim&, const MascotTargetClaim&) = default;
};

struct MascotTargetConflict {
  // The focused-window source reported a window of another process than the frontmost application.
  OBSERVATION_CASE(focusedProcessDoesNotMatchFrontmost, std::int32_t frontmostProcessID = 0;
                   WindowEvidence workspaceEvidence; MascotTargetClaim focused;);
  OBSERVATION_CASES(MascotTargetConflict, focusedProcessDoesNotMatchFrontmost);
};

struct MascotFocusedWindowSourceFailure {
  OBSERVATION_CASE(discovery, FocusedWindowDiscoveryFailure failure;);
  // The source reported the focused window unavailable for another process than the connection's.
  OBSERVATION_CASE(availabilityProcessMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  OBSERVATION_CASE(streamEndedUnexpectedly, );
  OBSERVATION_CASES(MascotFocusedWindowSourceFailure, discovery, availabilityProcessMismatch, streamEndedUnexpectedly);
};

struct MascotFocusedWindowSourceIncident {
  foundation::Uuid connectionID;
  std::int32_t processID = 0;
  MascotTargetEvaluationContext evaluation;  // the current selection's when the failure was reported
  MascotFocusedWindowSourceFailure failure;
  std::chrono::system_clock::time_point observedAt;
  friend bool operator==(const MascotFocusedWindowSourceIncident&, const MascotFocusedWindowSourceIncident&) = default;
};

// `expected` is the query's own value; `actual` or `latest` the resolver's current one, absent when
// there is none.
struct MascotWindowOrderingQueryDiscardReason {
  OBSERVATION_CASE(frontmostApplicationChanged, std::int32_t expected = 0; std::optional<std::int32_t> actual;);
  OBSERVATION_CASE(selectionChanged, MascotSelectionID expected; std::optional<MascotSelectionID> actual;);
  OBSERVATION_CASE(evaluationChanged, MascotTargetEvaluationID expected;
                   std::optional<MascotTargetEvaluationID> actual;);
  OBSERVATION_CASE(superseded, MascotWindowOrderingQueryID expected;
                   std::optional<MascotWindowOrderingQueryID> latest;);
  OBSERVATION_CASES(MascotWindowOrderingQueryDiscardReason, frontmostApplicationChanged, selectionChanged,
                    evaluationChanged, superseded);
};

struct MascotWindowOrderingQueryIncident {
  MascotWindowOrderingQueryID queryID;
  std::int32_t processID = 0;  // the frontmost process the query was made for
  MascotTargetEvaluationContext evaluation;
  MascotWindowOrderingQueryDiscardReason reason;
  std::chrono::system_clock::time_point observedAt;
  friend bool operator==(const MascotWindowOrderingQueryIncident&, const MascotWindowOrderingQueryIncident&) = default;
};

// The outcomes' evaluation is always one announced before by `evaluating`. The two incidents are
// informational and change no state; a terminal failure and `failedBeforeSelection` end the stream.
struct MascotTargetResolutionEvent {
  OBSERVATION_CASE(evaluating, MascotTargetEvaluationContext evaluation;);
  OBSERVATION_CASE(resolved, MascotResolvedWindowTarget target;);
  OBSERVATION_CASE(unavailable, MascotTargetEvaluationContext evaluation; MascotTargetUnavailableReason reason;
                   std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(conflicted, MascotTargetEvaluationContext evaluation; MascotTargetConflict conflict;);
  OBSERVATION_CASE(evaluationFailed, MascotTargetEvaluationContext evaluation; MascotTargetResolutionFailure failure;
                   MascotTargetEvaluationFailureDisposition disposition{};);
  OBSERVATION_CASE(focusedWindowSourceFailed, MascotFocusedWindowSourceIncident incident;);
  OBSERVATION_CASE(windowOrderingQueryDiscarded, MascotWindowOrderingQueryIncident incident;);
  OBSERVATION_CASE(failedBeforeSelection, MascotTargetResolutionFailure failure;);
  OBSERVATION_CASES(MascotTargetResolutionEvent, evaluating, resolved, unavailable, conflicted, evaluationFailed,
                    focusedWindowSourceFailed, windowOrderingQueryDiscarded, failedBeforeSelection);
};

}  // namespace wayfern
