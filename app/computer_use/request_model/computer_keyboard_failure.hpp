#pragma once
// Why a keyboard batch stopped, how far it got, and what a completed batch reports.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_action_evidence.hpp"
#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"
#include "app/computer_use/request_model/computer_scroll_window_routing_failure.hpp"
#include "app/computer_use/request_model/indirect_value.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ComputerKeyboardRoutingFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case, deliveryAndCleanupFailed, inputTargetChanged, cancelled, windowOwnerChanged,
                               focusedWindowReadFailed, inputProcessUnverified, inputProcessChanged,
                               focusedWindowMismatch, foregroundApplicationMismatch, applicationFrontmostWriteFailed,
                               focusedWindowWriteFailed, windowRaiseFailed, foregroundApplicationNotFrontmost,
                               foregroundActivationRejected, foregroundActivationMessageRejected,
                               foregroundActivationPostconditionTimedOut, foregroundTakenOverByUser, foregroundHeldForPersonTyping, focusPointer, backgroundRouting, pasteboardBusy,
                               unicodeTypingRequiresPaste, accessibilityPermissionDenied, windowUnavailable,
                               windowBoundsInvalid, windowOwnerInvalid, focusedWindowInvalid,
                               foregroundDeliveryGuardUnavailable, foregroundDeliveryUnconfirmed,
                               foregroundWindowUnavailable, foregroundLocalWindowUnavailable,
                               foregroundApplicationUnavailable, foregroundFocusEventCreationFailed, keyUnsupported,
                               keyboardLayoutUnavailable, eventCreationFailed, pasteboardSnapshotFailed,
                               pasteboardWriteFailed, pasteboardChangedDuringInput, pasteboardRestoreFailed,
                               pasteboardReadNotObserved);

  explicit ComputerKeyboardRoutingFailure(Case failureCase) : kind(failureCase) {}

  Case kind;
  std::optional<IndirectValue<ComputerKeyboardRoutingFailure>> primary;  // deliveryAndCleanupFailed; inputTargetChanged's reason
  std::optional<IndirectValue<ComputerKeyboardRoutingFailure>> cleanup;  // deliveryAndCleanupFailed
  std::int64_t nativeEventsSubmitted = 0;  // inputTargetChanged
  bool outcomeUnknown = false;             // cancelled
  std::int32_t expectedProcessID = 0;      // windowOwnerChanged, inputProcessChanged
  std::int32_t actualProcessID = 0;        // windowOwnerChanged, inputProcessUnverified, inputProcessChanged
  std::optional<std::int32_t> actualProcess;    // foregroundApplicationMismatch, foregroundApplicationNotFrontmost
  std::optional<std::uint32_t> actualWindowID;  // focusedWindowMismatch
  AccessibilityFailureCode accessibilityCode = AccessibilityFailureCode::Case::failure;
  ComputerApplicationActivationEvidence activation;
  std::int64_t code = 0;  // foregroundActivationMessageRejected
  std::optional<ComputerPointerRoutingFailure> pointer;  // focusPointer
  ComputerScrollWindowRoutingFailure routing;            // backgroundRouting

  std::string_view errorCode() const;
  bool isOutcomeUnknown() const;
  friend bool operator==(const ComputerKeyboardRoutingFailure&, const ComputerKeyboardRoutingFailure&) = default;
};

struct ComputerKeyboardFailure {
  std::int64_t failedIndex = 0;
  std::int64_t eventsSubmitted = 0;
  std::uint32_t windowID = 0;
  std::optional<ComputerKeyboardDelivery> delivery;
  bool focusClickSubmitted = false;
  ComputerKeyboardRoutingFailure reason{ComputerKeyboardRoutingFailure::Case::eventCreationFailed};

  foundation::Json jsonValue() const;
  friend bool operator==(const ComputerKeyboardFailure&, const ComputerKeyboardFailure&) = default;
};

FOUNDATION_NAMED_ENUM(ComputerPasteboardReadObservation, notRequested, observed, notObserved)
FOUNDATION_NAMED_ENUM(ComputerPasteSettlement, applicationNotification, focusedTextStateChanged, timedOut, unavailable)

struct ComputerKeyboardResult {
  ComputerKeyboardDelivery delivery = ComputerKeyboardDelivery::background;
  std::vector<ComputerKeyboardRoutingFailure> warnings;  // met after the input was delivered
  ComputerPasteboardReadObservation pasteboardRead = ComputerPasteboardReadObservation::notRequested;
  std::vector<ComputerPasteSettlement> pasteSettlements;  // one per paste action
  friend bool operator==(const ComputerKeyboardResult&, const ComputerKeyboardResult&) = default;
};

}  // namespace wayfern
