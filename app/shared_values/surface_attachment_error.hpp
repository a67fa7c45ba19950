#pragma once
// Why a surface's directive does not belong to what the surface is attached to, and the attachment rule
// that says so: a directive fits when it is numbered for its own surface, is for the checking surface,
// belongs to the configured target's context and was computed from the configured window snapshot.
#include <cstdint>
#include <expected>
#include <variant>

#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct SurfaceAttachmentError {
  OBSERVATION_CASE(directiveCommandMismatch, AttachedSurfaceKind kind; SurfaceID directiveSurfaceID;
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

// The actual token's window, observation run and revision must be those of the configured one (expected
// from the configured token, actual from the other), tested in that order; the geometry revision plays no
// part.
std::expected<void, SurfaceAttachmentError> checkAttachedSnapshotToken(AttachedSurfaceKind kind,
                                                                       const WindowSnapshotToken& configured,
                                                                       const WindowSnapshotToken& actual);

// The same check against a snapshot the surface holds.
std::expected<void, SurfaceAttachmentError> checkAttachedSurfaceSnapshot(AttachedSurfaceKind kind,
                                                                         const WindowSnapshotToken& target,
                                                                         const WindowSnapshot& snapshot);

// The attachment rule: `directive` against the checking surface's own ID and the target it is configured
// with. The first failing step is reported; visibility, layout, layer and interaction are not looked at.
template <SurfaceDirectiveTarget Target>
std::expected<void, SurfaceAttachmentError> validateAttachment(const SurfaceDirective<Target>& directive,
                                                               const SurfaceID& surfaceID,
                                                               const Target& configured) {
  using Error = SurfaceAttachmentError;
  constexpr AttachedSurfaceKind kind = Target::attachedSurfaceKind;
  if (directive.commandID.surfaceID != directive.surfaceID) {
    return std::unexpected(Error::directiveCommandMismatch{kind, directive.surfaceID, directive.commandID});
  }
  if (directive.surfaceID != surfaceID) {
    return std::unexpected(Error::directiveSurfaceMismatch{kind, surfaceID, directive.surfaceID});
  }
  const SurfaceTargetContextID expectedContext = configured.targetContextID();
  const SurfaceTargetContextID actualContext = directive.target.targetContextID();
  if (actualContext != expectedContext) {
    return std::unexpected(Error::directiveContextMismatch{kind, expectedContext, actualContext});
  }
  return checkAttachedSnapshotToken(kind, configured.snapshotToken, directive.target.snapshotToken);
}

}  // namespace wayfern
