#pragma once
// What the home window's companion opening picks its window with: the cheap checks' policy, why each
// window in front of the chosen one was passed over, the choice with the evidence it rests on, and why
// no choice could be made.
#include <cstdint>
#include <variant>
#include <vector>

#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The checks made on a window's own fields before anything is asked of its application.
struct HomeCompanionWindowBasicEligibilityPolicy {
  std::int32_t ownedProcessID = 0;  // this application's: none of its windows is a target
  double minimumTargetWidth = 0;    // in points; the application sets 320
};

// Floating-point payloads compare exactly.
struct HomeCompanionWindowBasicIneligibilityReason {
  OBSERVATION_CASE(ownedProcess, std::int32_t processID = 0;);
  OBSERVATION_CASE(transparent, double alpha = 0;);
  OBSERVATION_CASE(emptyBounds, double width = 0; double height = 0;);
  OBSERVATION_CASE(narrowerThanMinimum, double actual = 0; double minimum = 0;);
  OBSERVATION_CASE(notOrderedOnScreen, );
  OBSERVATION_CASES(HomeCompanionWindowBasicIneligibilityReason, ownedProcess, transparent, emptyBounds,
                    narrowerThanMinimum, notOrderedOnScreen);
};

struct HomeCompanionWindowIneligibilityReason {
  OBSERVATION_CASE(basic, HomeCompanionWindowBasicIneligibilityReason reason;);
  // The application could not say whether the window has its standard controls.
  OBSERVATION_CASE(standardWindowControlClassificationUnavailable, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(outsideDisplays, );
  OBSERVATION_CASE(missingStandardWindowControls, );
  OBSERVATION_CASE(notAccessibilityTopLevelWindow, );
  OBSERVATION_CASES(HomeCompanionWindowIneligibilityReason, basic, standardWindowControlClassificationUnavailable,
                    outsideDisplays, missingStandardWindowControls, notAccessibilityTopLevelWindow);
};

struct HomeCompanionWindowRejection {
  WindowIdentity identity;
  int orderIndex = 0;  // the window's own place in the order snapshot
  HomeCompanionWindowIneligibilityReason reason;
  // The window's layer: the home window names the reason of an ordinary window only, never a menu's.
  int layer = 0;
  friend bool operator==(const HomeCompanionWindowRejection&, const HomeCompanionWindowRejection&) = default;
};

struct HomeCompanionWindowSelection {
  WindowIdentity identity;
  int orderIndex = 0;
  WindowEvidence orderingEvidence;        // of the order snapshot the window was chosen from
  WindowEvidence classificationEvidence;  // of the answer that the window has its standard controls
  // The windows in front of the chosen one, in the snapshot's order.
  std::vector<HomeCompanionWindowRejection> precedingRejections;
  friend bool operator==(const HomeCompanionWindowSelection&, const HomeCompanionWindowSelection&) = default;
};

struct HomeCompanionWindowGeometryFailure {
  WindowIdentity identity;
  WindowGeometryNormalizationError failure;
  friend bool operator==(const HomeCompanionWindowGeometryFailure&,
                         const HomeCompanionWindowGeometryFailure&) = default;
};

struct HomeCompanionWindowClassificationMismatch {
  WindowIdentity expected;  // the window asked about
  WindowIdentity actual;    // the window the answer was for
  friend bool operator==(const HomeCompanionWindowClassificationMismatch&,
                         const HomeCompanionWindowClassificationMismatch&) = default;
};

#define HOME_COMPANION_WINDOW_SELECTION_FAILURE_CASES                                         \
  ((windowOrdering, OnScreenWindowOrderingFailure))((desktopTopology, DisplayTopologyError))( \
      (geometry, HomeCompanionWindowGeometryFailure,                                          \
       ((WindowIdentity, identity))((WindowGeometryNormalizationError, failure))))(           \
      (classificationIdentityMismatch, HomeCompanionWindowClassificationMismatch,             \
       ((WindowIdentity, expected))((WindowIdentity, actual))))(                              \
      (noEligibleExternalWindow, std::vector<HomeCompanionWindowRejection>))

// The first four end a selection at once, even when a window further back would have done; the last
// carries every window's rejection in the snapshot's order (none for an empty snapshot).
class HomeCompanionWindowSelectionFailure {
 public:
  using Payload = std::variant<OnScreenWindowOrderingFailure, DisplayTopologyError, HomeCompanionWindowGeometryFailure,
                               HomeCompanionWindowClassificationMismatch, std::vector<HomeCompanionWindowRejection>>;
  FOUNDATION_FAILURE_CASES(HomeCompanionWindowSelectionFailure, HOME_COMPANION_WINDOW_SELECTION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
