#pragma once
// Why an evaluation or the observed target offers no window to stand on.
#include <cstdint>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct MascotTargetUnavailableReason {
  OBSERVATION_CASE(frontmostApplicationExcluded, std::int32_t processID = 0;);
  // Published with a new selection that has no frontmost process.
  OBSERVATION_CASE(frontmostApplicationTerminated, std::int32_t processID = 0;);
  OBSERVATION_CASE(frontmostApplicationNotOrderedOnScreen, std::int32_t processID = 0;);
  OBSERVATION_CASE(frontmostApplicationHasNoEligibleWindow, std::int32_t processID = 0;
                   std::vector<MascotRejectedWindowCandidate> rejections;);
  OBSERVATION_CASE(activeSpaceHasNoEligibleWindow, std::int32_t workspaceProcessID = 0;
                   MascotWindowEligibilityDecisionSignature workspaceDecision;
                   std::vector<MascotRejectedWindowCandidate> globalRejections;);
  // Published for the old evaluation before a selection for `selectedProcessID` begins.
  OBSERVATION_CASE(workspaceTargetSupersededByVisualFrontmost, std::int32_t workspaceProcessID = 0;
                   std::int32_t selectedProcessID = 0;);
  OBSERVATION_CASE(visualFrontmostHasNoEligibleWindow, std::vector<MascotRejectedWindowCandidate> rejections;);
  // Published for the old evaluation before a selection for the replacement begins.
  OBSERVATION_CASE(frontmostWindowReplaced, WindowIdentity previous; WindowIdentity replacement;);
  OBSERVATION_CASE(targetMinimized, WindowIdentity identity;);
  OBSERVATION_CASE(targetNotOrderedOnScreen, WindowIdentity identity;);
  OBSERVATION_CASE(targetClosed, WindowIdentity identity;);
  OBSERVATION_CASE(targetProcessTerminated, std::int32_t processID = 0;);
  // A recoverable evaluation failure shown as an unavailable target.
  OBSERVATION_CASE(targetEvaluationFailed, MascotTargetResolutionFailure failure;);
  OBSERVATION_CASE(targetFactUnavailable, WindowIdentity identity; WindowObservedFactKind fact{};
                   WindowFactUnavailableReason reason;);
  // After an active-space change the workspace names no frontmost application.
  OBSERVATION_CASE(noFrontmostApplication, );
  OBSERVATION_CASES_OUT_OF_LINE(MascotTargetUnavailableReason, frontmostApplicationExcluded,
                                frontmostApplicationTerminated, frontmostApplicationNotOrderedOnScreen,
                                frontmostApplicationHasNoEligibleWindow, activeSpaceHasNoEligibleWindow,
                                workspaceTargetSupersededByVisualFrontmost, visualFrontmostHasNoEligibleWindow,
                                frontmostWindowReplaced, targetMinimized, targetNotOrderedOnScreen, targetClosed,
                                targetProcessTerminated, targetEvaluationFailed, targetFactUnavailable,
                                noFrontmostApplication);
};

}  // namespace wayfern
