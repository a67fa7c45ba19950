#pragma once
// What the window eligibility rules conclude: why a window cannot carry the mascot, the window that
// can, the decision for the frontmost application or for the display under the pointer, the decision's
// comparable signature and the failures that keep a decision from being made. The resolver compares
// signatures and failures to tell a changed outcome from a repeated one.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"

namespace wayfern {

// One of this application's own surfaces attached to another window.
enum class MascotOwnedAttachedSurfaceKind { companion, mascotOverlay };

struct MascotOwnedWindowClassificationUnavailability {
  // The classification source belongs to another process than the window.
  OBSERVATION_CASE(processMismatch, std::int32_t expected = 0; std::int32_t actual = 0;);
  // This application has no window with that number.
  OBSERVATION_CASE(windowNotRegistered, WindowIdentity identity;);
  OBSERVATION_CASES(MascotOwnedWindowClassificationUnavailability, processMismatch, windowNotRegistered);
};

// Compared case and payload; numbers compare numerically (an alpha of 0 equals one of -0).
struct MascotWindowIneligibilityReason {
  OBSERVATION_CASE(excludedProcess, std::int32_t processID = 0;);
  OBSERVATION_CASE(ownedAttachedSurface,
                   MascotOwnedAttachedSurfaceKind kind = MascotOwnedAttachedSurfaceKind::companion;);
  OBSERVATION_CASE(ownedWindowClassificationUnavailable, MascotOwnedWindowClassificationUnavailability unavailability;);
  // Kept in the vocabulary; no rule examines a window's layer.
  OBSERVATION_CASE(nonNormalLayer, int actual = 0; int expected = 0;);
  OBSERVATION_CASE(transparent, double alpha = 0;);
  OBSERVATION_CASE(narrowerThanLayoutMinimum, double actual = 0; double minimum = 0;);
  OBSERVATION_CASE(outsidePointerDisplay, std::uint32_t candidateDisplayID = 0; std::uint32_t pointerDisplayID = 0;);
  OBSERVATION_CASE(standardWindowControlClassificationUnavailable, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(notOrderedOnScreen, );
  OBSERVATION_CASE(emptyBounds, );
  OBSERVATION_CASE(outsideDisplays, );
  OBSERVATION_CASE(missingStandardWindowControls, );
  OBSERVATION_CASE(notAccessibilityTopLevelWindow, );
  OBSERVATION_CASES(MascotWindowIneligibilityReason, excludedProcess, ownedAttachedSurface,
                    ownedWindowClassificationUnavailable, nonNormalLayer, transparent, narrowerThanLayoutMinimum,
                    outsidePointerDisplay, standardWindowControlClassificationUnavailable, notOrderedOnScreen,
                    emptyBounds, outsideDisplays, missingStandardWindowControls, notAccessibilityTopLevelWindow);
};

struct MascotRejectedWindowCandidate {
  WindowIdentity identity;
  MascotWindowIneligibilityReason reason;
  friend bool operator==(const MascotRejectedWindowCandidate&, const MascotRejectedWindowCandidate&) = default;
};

enum class MascotPointerDisplaySelectionBasis {
  observed,                           // the pointer lies on the display
  retainedAfterPointerExitedDesktop,  // the pointer lies on no display; the display last under it
};

struct MascotPointerDisplaySelection {
  PointerLocationSnapshot pointer;  // read once at the start of the decision
  std::uint32_t displayID = 0;
  MascotPointerDisplaySelectionBasis basis = MascotPointerDisplaySelectionBasis::observed;
};

struct MascotEligibleWindowCandidate {
  OnScreenWindowCandidate orderingCandidate;  // as the order snapshot had it, not normalized
  WindowEvidence classificationEvidence;      // of the standard-control classification that confirmed it
  MascotFullscreenWindowFrameResolution fullscreenWindowFrame;
  // Set only by the scan of the display under the pointer.
  std::optional<MascotPointerDisplaySelection> pointerDisplaySelection;
};

struct MascotWindowEligibilityScanResult {
  std::optional<MascotEligibleWindowCandidate> candidate;
  std::vector<MascotRejectedWindowCandidate> rejections;
};

// What tells one decision from another, free of evidence, times and frames; rejections compare in order.
struct MascotWindowEligibilityDecisionSignature {
  OBSERVATION_CASE(confirmed, WindowIdentity identity; MascotFullscreenWindowFrameSignature fullscreenWindowFrame;
                   std::optional<std::uint32_t> pointerDisplayID;);
  OBSERVATION_CASE(frontmostApplicationNotOrderedOnScreen, std::int32_t processID = 0;);
  OBSERVATION_CASE(frontmostApplicationHasNoEligibleWindow, std::int32_t processID = 0;
                   std::vector<MascotRejectedWindowCandidate> rejections;);
  OBSERVATION_CASE(visualFrontmostHasNoEligibleWindow, std::vector<MascotRejectedWindowCandidate> rejections;);
  OBSERVATION_CASES(MascotWindowEligibilityDecisionSignature, confirmed, frontmostApplicationNotOrderedOnScreen,
                    frontmostApplicationHasNoEligibleWindow, visualFrontmostHasNoEligibleWindow);
};

struct MascotWindowEligibilityDecision {
  OBSERVATION_CASE(confirmed, MascotEligibleWindowCandidate candidate;);
  // The frontmost application has no window in the on-screen order.
  OBSERVATION_CASE(frontmostApplicationNotOrderedOnScreen, std::int32_t processID = 0;);
  OBSERVATION_CASE(frontmostApplicationHasNoEligibleWindow, std::int32_t processID = 0;
                   std::vector<MascotRejectedWindowCandidate> rejections;);
  // No window of the desktop qualified on the display under the pointer.
  OBSERVATION_CASE(visualFrontmostHasNoEligibleWindow, std::vector<MascotRejectedWindowCandidate> rejections;);
  OBSERVATION_CASES(MascotWindowEligibilityDecision, confirmed, frontmostApplicationNotOrderedOnScreen,
                    frontmostApplicationHasNoEligibleWindow, visualFrontmostHasNoEligibleWindow);

  MascotWindowEligibilityDecisionSignature signature() const;
};

struct MascotActiveSpaceEligibilityDecision {
  // The frontmost application's answer: its own decision, or a visual winner that belongs to it.
  OBSERVATION_CASE(workspace, MascotWindowEligibilityDecision decision;);
  // The visual winner belongs to another application.
  OBSERVATION_CASE(windowServer, MascotEligibleWindowCandidate candidate;
                   MascotWindowEligibilityDecision workspaceDecision;);
  OBSERVATION_CASE(unavailable, MascotWindowEligibilityDecision workspaceDecision;
                   std::vector<MascotRejectedWindowCandidate> globalRejections;);
  OBSERVATION_CASES(MascotActiveSpaceEligibilityDecision, workspace, windowServer, unavailable);
};

// The one error of every eligibility operation.
struct MascotWindowEligibilityPolicyFailure {
  OBSERVATION_CASE(managedDisplay, WindowManagedDisplayFailure failure;);
  OBSERVATION_CASE(desktopTopology, DisplayTopologyError error;);
  OBSERVATION_CASE(geometry, WindowGeometryNormalizationError error;);
  OBSERVATION_CASE(pointerOutsideDisplays, AppKitGlobalPoint pointer;);
  // `displayIDs` in ascending order
  OBSERVATION_CASE(pointerDisplayAmbiguous, AppKitGlobalPoint pointer; std::vector<std::uint32_t> displayIDs;);
  OBSERVATION_CASES(MascotWindowEligibilityPolicyFailure, managedDisplay, desktopTopology, geometry,
                    pointerOutsideDisplays, pointerDisplayAmbiguous);
};

}  // namespace wayfern
