#pragma once
// Every way delivering input to a window in the background can fail, and the kinds of windows that
// belong to another window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerRelatedWindowKind, sheet, dialog, menu, popover, tooltip, floatingWindow, window, unknown)

// What the focus-theft guard saw when its postcondition failed.
struct ComputerFocusTheftEvidence {
  std::int32_t targetProcessID = 0;
  std::int64_t observedNotificationCount = 0;
  std::vector<std::int64_t> observedSubtypes;
  std::vector<std::int32_t> observedTargetProcessIDs;
  std::vector<std::int32_t> observedSubjectProcessIDs;
  std::int64_t suppressedNotificationCount = 0;
  std::vector<std::uint32_t> observedFocusTheftIDs;
  std::vector<std::int32_t> focusReleaseStatuses;
  std::int64_t releasedFocusTheftCount = 0;
  friend bool operator==(const ComputerFocusTheftEvidence&, const ComputerFocusTheftEvidence&) = default;
};

struct ComputerScrollWindowRoutingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, inputCancelled, accessibilityTargetReadFailed, accessibilityTargetAmbiguous,
                               accessibilityFocusWriteFailed, syntheticFocusProcessInspectionFailed,
                               syntheticFocusScopeBusy, focusStealPreventionPostconditionFailed, frameworkUnavailable,
                               eventCreationFailed, eventFieldSetterUnavailable, windowLocationSetterUnavailable,
                               windowLocationGetterUnavailable, windowLocationRejected, privateEventPostUnavailable,
                               eventBatchInvalid, accessibilityTargetInvalid, accessibilityTargetWindowMismatch,
                               accessibilityTargetTraversalLimitExceeded, accessibilityTargetDeadlineExceeded,
                               accessibilityTargetCancelled, syntheticFocusEventCreationFailed,
                               syntheticFocusLeaseInvalid, focusStealPreventionUnavailable,
                               focusStealPreventionLeaseInvalid, focusStealPreventionCancelled,
                               focusStealPreventionDisabled, focusStealPreventionCompetingInputObserved);

  Case kind = Case::eventCreationFailed;
  bool eventSubmitted = false;                                              // inputCancelled
  AccessibilityFailureCode accessibilityCode = AccessibilityFailureCode::Case::failure;  // the two accessibility cases
  std::int64_t count = 0;                                                   // accessibilityTargetAmbiguous
  std::int32_t statusCode = 0;       // syntheticFocusProcessInspectionFailed; a refused activation's status
  std::uint32_t activeWindowID = 0;  // syntheticFocusScopeBusy; the window a refused activation named
  ComputerFocusTheftEvidence focusTheft;                                    // focusStealPreventionPostconditionFailed

  static ComputerScrollWindowRoutingFailure of(Case kind);
  static ComputerScrollWindowRoutingFailure inputCancelledAfter(bool eventSubmitted);
  static ComputerScrollWindowRoutingFailure accessibility(Case kind, AccessibilityFailureCode code);
  static ComputerScrollWindowRoutingFailure postconditionFailed(ComputerFocusTheftEvidence evidence);

  std::string_view code() const;
  // One sentence for a person: the code, and the status or window it carries.
  std::string describe() const;
  // Whether input may already have reached the window.
  bool isOutcomeUnknown() const;
  // {"error": code}, with the nine focus-theft members for the postcondition case only.
  foundation::Json jsonValue() const;
  // The members the pointer and keyboard failures add after their "reason" (accessibility code names,
  // counts, window numbers, the focus-theft evidence).
  void appendEvidence(foundation::JsonObject& object) const;

  friend bool operator==(const ComputerScrollWindowRoutingFailure&, const ComputerScrollWindowRoutingFailure&) = default;
};

}  // namespace wayfern
