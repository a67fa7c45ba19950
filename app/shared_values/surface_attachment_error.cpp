#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

std::expected<void, SurfaceAttachmentError> checkAttachedSnapshotToken(AttachedSurfaceKind kind,
                                                                       const WindowSnapshotToken& configured,
                                                                       const WindowSnapshotToken& actual) {
  using Error = SurfaceAttachmentError;
  if (actual.identity != configured.identity) {
    return std::unexpected(Error::targetIdentityMismatch{kind, configured.identity, actual.identity});
  }
  if (actual.observationID != configured.observationID) {
    return std::unexpected(
        Error::observationScopeMismatch{kind, actual.identity, configured.observationID, actual.observationID});
  }
  if (actual.revision != configured.revision) {
    return std::unexpected(Error::snapshotRevisionMismatch{kind, actual.identity, configured.revision, actual.revision});
  }
  return {};
}

std::expected<void, SurfaceAttachmentError> checkAttachedSurfaceSnapshot(AttachedSurfaceKind kind,
                                                                         const WindowSnapshotToken& target,
                                                                         const WindowSnapshot& snapshot) {
  return checkAttachedSnapshotToken(kind, target, WindowSnapshotToken::of(snapshot));
}

}  // namespace wayfern
