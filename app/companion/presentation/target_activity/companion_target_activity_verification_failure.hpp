#pragma once
// Why a pass of the once-a-second check that the target is still the active window could not be made.
// None of these ends the companion: the coordinator records the last one and goes on.
#include <variant>

#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// application: the frontmost application's process ID could not be read; focusedWindow: the one-shot read
// of the target process's focused window failed; desktopAttachment: the presenter's check of the panel's
// frame and place in the window order failed; clock: waiting for the next pass failed otherwise than by
// cancellation.
#define COMPANION_TARGET_ACTIVITY_VERIFICATION_FAILURE_CASES \
  ((application, ApplicationActivationFailure))             \
  ((focusedWindow, FocusedWindowDiscoveryFailure))          \
  ((desktopAttachment, CompanionPresentationFailure))       \
  ((clock))

class CompanionTargetActivityVerificationFailure {
 public:
  using Payload = std::variant<std::monostate, ApplicationActivationFailure, FocusedWindowDiscoveryFailure,
                               CompanionPresentationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionTargetActivityVerificationFailure,
                           COMPANION_TARGET_ACTIVITY_VERIFICATION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
