#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"

namespace wayfern {
namespace {

using Failure = CompanionAttachmentExecutionGateFailure;

std::optional<Failure> scopeMismatch(const CompanionAttachmentExecutionScope& scope, const SurfaceID& surfaceID,
                                     const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) {
  if (surfaceID != scope.surfaceID) return Failure::surfaceMismatch{scope.surfaceID, surfaceID};
  if (contextID != scope.targetContextID) return Failure::contextMismatch{scope.targetContextID, contextID};
  if (token.observationID != scope.observationID) {
    return Failure::observationMismatch{scope.observationID, token.observationID};
  }
  if (token.identity != scope.identity) return Failure::identityMismatch{scope.identity, token.identity};
  return std::nullopt;
}

}  // namespace

template <class GateState, class Rule>
CompanionAttachmentAdmission CompanionAttachmentExecutionGate::admit(const CompanionAttachmentExecutionScope& scope,
                                                                    std::mutex& mutex, GateState& state,
                                                                    const SurfaceID& surfaceID,
                                                                    const SurfaceTargetContextID& contextID,
                                                                    const WindowSnapshotToken& token, Rule rule) {
  if (auto mismatch = scopeMismatch(scope, surfaceID, contextID, token)) return std::unexpected(*mismatch);
  std::optional<Failure> refusal;
  {
    const std::lock_guard lock(mutex);
    if (const auto* revoked = std::get_if<Revoked>(&state)) {
      refusal = Failure::revoked{revoked->reason};
    } else {
      refusal = rule(std::get<Active>(state).currentRevision, token.revision);
    }
  }
  // Built outside the lock, so the critical section holds one comparison and at most one store.
  if (refusal) return std::unexpected(*refusal);
  return {};
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::authorizeSnapshot(
    const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) {
  return admit(scope_, mutex_, state_, surfaceID, contextID, token,
               [](std::optional<std::uint64_t>& current, std::uint64_t revision) -> std::optional<Failure> {
                 if (current && revision < *current) return Failure::revisionDecreased{*current, revision};
                 current = revision;
                 return std::nullopt;
               });
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::validateCurrentSnapshot(
    const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) const {
  return admit(scope_, mutex_, state_, surfaceID, contextID, token,
               [](const std::optional<std::uint64_t>& current, std::uint64_t revision) -> std::optional<Failure> {
                 if (!current) return Failure::revisionNotEstablished{};
                 if (revision != *current) return Failure::revisionMismatch{*current, revision};
                 return std::nullopt;
               });
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::validateAuthorizedSnapshot(
    const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) const {
  return admit(scope_, mutex_, state_, surfaceID, contextID, token,
               [](const std::optional<std::uint64_t>& current, std::uint64_t revision) -> std::optional<Failure> {
                 if (!current) return Failure::revisionNotEstablished{};
                 if (revision > *current) return Failure::revisionMismatch{*current, revision};
                 return std::nullopt;
               });
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::validateScope(const SurfaceID& surfaceID,
                                                                            const SurfaceTargetContextID& contextID,
                                                                            const WindowSnapshotToken& token) const {
  if (auto mismatch = scopeMismatch(scope_, surfaceID, contextID, token)) return std::unexpected(*mismatch);
  return {};
}

void CompanionAttachmentExecutionGate::revoke(CompanionAttachmentRevocationReason reason) {
  const std::lock_guard lock(mutex_);
  if (std::holds_alternative<Active>(state_)) state_ = Revoked{reason};
}

}  // namespace wayfern
