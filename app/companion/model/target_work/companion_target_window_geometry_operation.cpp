#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"

namespace wayfern {

CompanionTargetWindowGeometryAcknowledgement CompanionTargetWindowGeometryAcknowledgement::answering(
    const CompanionTargetWindowGeometryOperation& operation, const AppKitGlobalRect& appliedFrame) {
  const WindowSnapshotToken& token = operation.snapshotToken;
  return {operation.id, token.observationID, token.identity, token.geometryRevision, appliedFrame};
}

std::expected<void, CompanionTargetWindowGeometryAcknowledgementFailure>
CompanionTargetWindowGeometryAcknowledgement::validate(const CompanionTargetWindowGeometryOperation& operation) const {
  using Failure = CompanionTargetWindowGeometryAcknowledgementFailure;
  const WindowSnapshotToken& token = operation.snapshotToken;
  if (operationID != operation.id) return std::unexpected(Failure::operationMismatch{operation.id, operationID});
  if (observationID != token.observationID) {
    return std::unexpected(Failure::observationMismatch{token.observationID, observationID});
  }
  if (identity != token.identity) return std::unexpected(Failure::identityMismatch{token.identity, identity});
  if (baselineGeometryRevision != token.geometryRevision) {
    return std::unexpected(Failure::baselineGeometryRevisionMismatch{token.geometryRevision, baselineGeometryRevision});
  }
  return {};
}

std::expected<bool, CompanionTargetWindowGeometryObservationFailure>
CompanionTargetWindowGeometryAcknowledgement::validateObservation(const WindowSnapshot& snapshot) const {
  using Failure = CompanionTargetWindowGeometryObservationFailure;
  if (snapshot.observationID != observationID) {
    return std::unexpected(Failure::observationMismatch{observationID, snapshot.observationID});
  }
  if (snapshot.identity != identity) return std::unexpected(Failure::identityMismatch{identity, snapshot.identity});
  if (snapshot.geometryRevision < baselineGeometryRevision) {
    return std::unexpected(Failure::geometryRevisionDecreased{baselineGeometryRevision, snapshot.geometryRevision});
  }
  return snapshot.geometryRevision > baselineGeometryRevision;
}

}  // namespace wayfern
