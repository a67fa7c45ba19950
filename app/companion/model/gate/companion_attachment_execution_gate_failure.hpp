#pragma once
// Why the attachment execution gate refused a piece of work, and why an attachment ended. In every
// expected/actual pair, expected is the gate's own value and actual the one the work was stamped with.
#include <cstdint>
#include <variant>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `coordinatorStopped` is declared for completeness; nothing revokes with it.
FOUNDATION_NAMED_ENUM(CompanionAttachmentRevocationReason, userClosed, targetUnavailable, coordinatorStopped,
                      terminalFailure);

struct CompanionAttachmentExecutionGateFailure {
  OBSERVATION_CASE(surfaceMismatch, SurfaceID expected; SurfaceID actual;);
  OBSERVATION_CASE(contextMismatch, SurfaceTargetContextID expected; SurfaceTargetContextID actual;);
  OBSERVATION_CASE(observationMismatch, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(revisionDecreased, std::uint64_t highestAuthorized = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASE(revisionMismatch, std::uint64_t current = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASE(revoked, CompanionAttachmentRevocationReason reason = CompanionAttachmentRevocationReason::userClosed;);
  OBSERVATION_CASE(revisionNotEstablished, );
  OBSERVATION_CASES(CompanionAttachmentExecutionGateFailure, surfaceMismatch, contextMismatch, observationMismatch,
                    identityMismatch, revisionDecreased, revisionMismatch, revoked, revisionNotEstablished);
};

}  // namespace wayfern
