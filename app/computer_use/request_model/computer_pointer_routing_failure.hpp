#pragma once
// Why a pointer batch failed, with the outcome classification and the object the model gets.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/request_model/computer_element_reference.hpp"
#include "app/computer_use/request_model/computer_pointer_request.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "app/computer_use/request_model/indirect_value.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerPointerRoutingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, deliveryAndCleanupFailed, cleanupAfterDispatchFailed, windowOwnerChanged,
                               elementPointOutsideWindow, applicationFrontmostWriteFailed, focusedWindowWriteFailed,
                               windowRaiseFailed, focusedWindowReadFailed, focusedWindowMismatch,
                               foregroundApplicationNotFrontmost, foregroundActivationRejected,
                               foregroundActivationMessageRejected, foregroundActivationPostconditionTimedOut,
                               foregroundTakenOverByUser, foregroundHeldForPersonTyping, foregroundPointerMovedByUser, foregroundWindowMismatch, foregroundCursorMoveRejected, elementReference,
                               backgroundRouting, cancelled, cancelledAfterDispatch, accessibilityPermissionDenied,
                               windowUnavailable, windowBoundsInvalid, windowOwnerInvalid, pointOutsideWindow,
                               crossWindowDragRequiresForeground, foregroundWindowUnavailable,
                               foregroundLocalWindowUnavailable, focusedWindowInvalid, foregroundApplicationUnavailable,
                               foregroundWindowClassificationUnavailable, elementBoundsUnavailable, eventCreationFailed);

  explicit ComputerPointerRoutingFailure(Case failureCase) : kind(failureCase) {}

  Case kind;
  std::optional<IndirectValue<ComputerPointerRoutingFailure>> primary;  // deliveryAndCleanupFailed
  ComputerScrollWindowRoutingFailure routing;  // the cleanup, or the background routing failure
  std::int32_t expectedProcessID = 0;          // windowOwnerChanged
  std::int32_t actualProcessID = 0;            // windowOwnerChanged
  std::optional<std::int32_t> actualProcess;   // foregroundApplicationNotFrontmost
  std::optional<std::uint32_t> actualWindowID;  // the two window mismatches
  ComputerQuartzGlobalBounds elementBounds;    // elementPointOutsideWindow
  ComputerQuartzGlobalBounds windowBounds;
  AccessibilityFailureCode accessibilityCode = AccessibilityFailureCode::Case::failure;
  ComputerApplicationActivationEvidence activation;
  std::int64_t code = 0;                       // foregroundActivationMessageRejected, foregroundCursorMoveRejected
  bool eventSubmitted = false;                 // foregroundCursorMoveRejected, foregroundPointerMovedByUser
  std::optional<ComputerElementReferenceResolutionFailure> elementReference;

  std::string_view errorCode() const;
  bool isOutcomeUnknown() const;
  // The evidence members the failure rendering adds for this reason.
  void appendEvidence(foundation::JsonObject& object) const;
  friend bool operator==(const ComputerPointerRoutingFailure&, const ComputerPointerRoutingFailure&) = default;
};

struct ComputerPointerFailure {
  std::int64_t failedIndex = 0;
  std::int64_t eventsSubmitted = 0;
  std::uint32_t windowID = 0;
  std::optional<ComputerPointerDelivery> deliveryPolicy;
  std::optional<ComputerPointerResolvedDelivery> attemptedDelivery;
  ComputerPointerOperation operation = ComputerPointerOperation::click;
  ComputerPointerRoutingFailure reason{ComputerPointerRoutingFailure::Case::eventCreationFailed};
  std::int64_t preparationMutationsSubmitted = 0;

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerPointerFailure&, const ComputerPointerFailure&) = default;
};

}  // namespace wayfern
