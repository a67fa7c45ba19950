#pragma once
// Why the companion surface refused an operation; a refusal changes nothing and spends no command.
#include <cstdint>
#include <variant>

#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/identity/companion_window_target.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"

namespace wayfern {

struct CompanionSurfaceTransitionError {
  // Carries the context that was offered.
  OBSERVATION_CASE(activationAlreadyConfigured, CompanionActivationContext offered;);
  // Callers that check a context against the surface's report this; the model itself never does.
  OBSERVATION_CASE(activationContextMismatch, CompanionActivationContext expected; CompanionActivationContext actual;);
  OBSERVATION_CASE(identityChanged, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(observationChanged, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(revisionDecreased, std::uint64_t previous = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASE(target, CompanionWindowTargetFailure failure;);
  OBSERVATION_CASE(attachment, SurfaceAttachmentError error;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(activationNotConfigured, );
  // Callers that need the surface's snapshot report this; the model itself never does.
  OBSERVATION_CASE(snapshotMissing, );
  // deactivate while the panel is still shown.
  OBSERVATION_CASE(visibleDirectiveMissing, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionSurfaceTransitionError, activationAlreadyConfigured,
                                activationContextMismatch, identityChanged, observationChanged, revisionDecreased,
                                target, attachment, commandOrder, activationNotConfigured, snapshotMissing,
                                visibleDirectiveMissing);
};

}  // namespace wayfern
