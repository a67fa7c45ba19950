#include "app/shared_values/surface_attachment_error.hpp"

namespace wayfern {

std::expected<void, SurfaceAttachmentError> checkAttachedSurfaceSnapshot(AttachedSurfaceKind kind,
                                                                         const WindowSnapshotToken& target,
                                                                         const WindowSnapshot& snapshot) {
  using Error = SurfaceAttachmentError;
  if (snapshot.identity != target.identity) {
    return std::unexpected(Error::targetIdentityMismatch{kind, target.identity, snapshot.identity});
  }
  if (snapshot.observationID != target.observationID) {
    return std::unexpected(
        Error::observationScopeMismatch{kind, target.identity, target.observationID, snapshot.observationID});
  }
  if (snapshot.revision != target.revision) {
    return std::unexpected(Error::snapshotRevisionMismatch{kind, target.identity, target.revision, snapshot.revision});
  }
  return {};
}

}  // namespace wayfern
