#include "app/companion/model/gate/companion_attachment_execution_gate.hpp"

#include <cstring>

namespace wayfern {
namespace {

// Word-wise, so the check inlines to a few loads instead of library comparisons of the bytes; the gate's
// success path is taken by every panel update and target write.
bool sameUuid(const foundation::Uuid& a, const foundation::Uuid& b) {
  std::uint64_t words[4];
  std::memcpy(&words[0], a.bytes().data(), 16);
  std::memcpy(&words[2], b.bytes().data(), 16);
  return ((words[0] ^ words[2]) | (words[1] ^ words[3])) == 0;
}

bool inScope(const CompanionAttachmentExecutionScope& scope, const SurfaceID& surfaceID,
             const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) {
  return sameUuid(surfaceID.rawValue, scope.surfaceID.rawValue) &&
         sameUuid(contextID.ownerID, scope.targetContextID.ownerID) &&
         sameUuid(contextID.activationID, scope.targetContextID.activationID) &&
         sameUuid(token.observationID.rawValue, scope.observationID.rawValue) && token.identity == scope.identity;
}

// The first field out of scope, in the order surface, context, observation, window; for work `inScope` refused.
CompanionAttachmentExecutionGateFailure scopeMismatch(const CompanionAttachmentExecutionScope& scope,
                                                      const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID,
                                                      const WindowSnapshotToken& token) {
  using Failure = CompanionAttachmentExecutionGateFailure;
  if (surfaceID != scope.surfaceID) return Failure::surfaceMismatch{scope.surfaceID, surfaceID};
  if (contextID != scope.targetContextID) return Failure::contextMismatch{scope.targetContextID, contextID};
  if (token.observationID != scope.observationID) {
    return Failure::observationMismatch{scope.observationID, token.observationID};
  }
  return Failure::identityMismatch{scope.identity, token.identity};
}

}  // namespace

template <class GateState, class Rule>
CompanionAttachmentAdmission CompanionAttachmentExecutionGate::admit(const CompanionAttachmentExecutionScope& scope,
                                                                    std::mutex& mutex, GateState& state,
                                                                    const SurfaceID& surfaceID,
                                                                    const SurfaceTargetContextID& contextID,
                                                                    const WindowSnapshotToken& token, Rule rule) {
  using Failure = CompanionAttachmentExecutionGateFailure;
  if (!inScope(scope, surfaceID, contextID, token)) [[unlikely]] {
    return std::unexpected(scopeMismatch(scope, surfaceID, contextID, token));
  }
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
  using Failure = CompanionAttachmentExecutionGateFailure;
  return admit(scope_, mutex_, state_, surfaceID, contextID, token,
               [](std::optional<std::uint64_t>& current, std::uint64_t revision) -> std::optional<Failure> {
                 if (current && revision < *current) return Failure::revisionDecreased{*current, revision};
                 current = revision;
                 return std::nullopt;
               });
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::validateCurrentSnapshot(
    const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) const {
  using Failure = CompanionAttachmentExecutionGateFailure;
  return admit(scope_, mutex_, state_, surfaceID, contextID, token,
               [](const std::optional<std::uint64_t>& current, std::uint64_t revision) -> std::optional<Failure> {
                 if (!current) return Failure::revisionNotEstablished{};
                 if (revision != *current) return Failure::revisionMismatch{*current, revision};
                 return std::nullopt;
               });
}

CompanionAttachmentAdmission CompanionAttachmentExecutionGate::validateAuthorizedSnapshot(
    const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token) const {
  using Failure = CompanionAttachmentExecutionGateFailure;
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
  if (inScope(scope_, surfaceID, contextID, token)) return {};
  return std::unexpected(scopeMismatch(scope_, surfaceID, contextID, token));
}

void CompanionAttachmentExecutionGate::revoke(CompanionAttachmentRevocationReason reason) {
  const std::lock_guard lock(mutex_);
  if (std::holds_alternative<Active>(state_)) state_ = Revoked{reason};
}

}  // namespace wayfern
