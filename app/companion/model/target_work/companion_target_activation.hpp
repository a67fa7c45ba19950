#pragma once
// Asking the target activator to bring the target application to the front with the target window as its
// main window, and why that failed. Process IDs are signed 32-bit, as the platform gives them.
#include <cstdint>
#include <optional>
#include <variant>

#include "app/companion/model/gate/companion_attachment_execution_gate_failure.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct CompanionTargetActivationRequestID {
  foundation::Uuid rawValue;

  static CompanionTargetActivationRequestID random() { return {foundation::Uuid::random()}; }
  friend bool operator==(const CompanionTargetActivationRequestID&, const CompanionTargetActivationRequestID&) = default;
};

struct CompanionTargetActivationRequest {
  CompanionTargetActivationRequestID id;
  SurfaceID surfaceID;                    // the gate's scope surface
  SurfaceTargetContextID targetContextID;  // owner = activation's surface, activation = its activation
  WindowSnapshotToken snapshotToken;       // its identity names the window to activate
  friend bool operator==(const CompanionTargetActivationRequest&, const CompanionTargetActivationRequest&) = default;
};

// Cases in the order of the activation's steps.
struct CompanionTargetActivationFailure {
  OBSERVATION_CASE(executionGate, CompanionAttachmentExecutionGateFailure failure;);
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(applicationUnavailable, std::int32_t processID = 0;);
  OBSERVATION_CASE(localTargetWindowUnavailable, WindowIdentity identity;);
  OBSERVATION_CASE(localTargetWindowDidNotBecomeMain, WindowIdentity identity;);
  OBSERVATION_CASE(applicationFrontmostWriteFailed, std::int32_t processID = 0; AccessibilityFailureCode code;);
  OBSERVATION_CASE(focusedWindowWriteFailed, WindowIdentity identity; AccessibilityFailureCode code;);
  OBSERVATION_CASE(applicationActivatedButWindowRaiseFailed, WindowIdentity identity; AccessibilityFailureCode code;);
  OBSERVATION_CASE(mainWindowReadFailed, WindowIdentity identity; AccessibilityFailureCode code;);
  OBSERVATION_CASE(mainWindowValueInvalid, WindowIdentity identity;);
  // actualProcessID: none when no application is frontmost.
  OBSERVATION_CASE(applicationNotFrontmost, std::int32_t expectedProcessID = 0;
                   std::optional<std::int32_t> actualProcessID;);
  OBSERVATION_CASE(cancelled, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionTargetActivationFailure, executionGate, accessibility, applicationUnavailable,
                                localTargetWindowUnavailable, localTargetWindowDidNotBecomeMain,
                                applicationFrontmostWriteFailed, focusedWindowWriteFailed,
                                applicationActivatedButWindowRaiseFailed, mainWindowReadFailed, mainWindowValueInvalid,
                                applicationNotFrontmost, cancelled);
};

}  // namespace wayfern
