#pragma once
// Why a surface's directive does not belong to what the surface is attached to, and the check that a
// window snapshot is the one a directive's target was computed from.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct SurfaceAttachmentError {
  OBSERVATION_CASE(directiveCommandMismatch, AttachedSurfaceKind kind; SurfaceID surfaceID;
                   SurfaceCommandID commandID;);
  OBSERVATION_CASE(directiveSurfaceMismatch, AttachedSurfaceKind kind; SurfaceID expected; SurfaceID actual;);
  OBSERVATION_CASE(directiveContextMismatch, AttachedSurfaceKind kind; SurfaceTargetContextID expected;
                   SurfaceTargetContextID actual;);
  OBSERVATION_CASE(targetNotConfigured, AttachedSurfaceKind kind;);
  OBSERVATION_CASE(snapshotNotConfigured, AttachedSurfaceKind kind;);
  OBSERVATION_CASE(targetIdentityMismatch, AttachedSurfaceKind kind; WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(observationScopeMismatch, AttachedSurfaceKind kind; WindowIdentity identity;
                   WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(snapshotRevisionMismatch, AttachedSurfaceKind kind; WindowIdentity identity;
                   std::uint64_t expected = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASES(SurfaceAttachmentError, directiveCommandMismatch, directiveSurfaceMismatch,
                    directiveContextMismatch, targetNotConfigured, snapshotNotConfigured, targetIdentityMismatch,
                    observationScopeMismatch, snapshotRevisionMismatch);
};

// The snapshot's window, observation run and revision must be those of the target's token (expected from
// the target, actual from the snapshot), tested in that order; the geometry revision plays no part.
std::expected<void, SurfaceAttachmentError> checkAttachedSurfaceSnapshot(AttachedSurfaceKind kind,
                                                                         const WindowSnapshotToken& target,
                                                                         const WindowSnapshot& snapshot);

}  // namespace wayfern
