#pragma once
// The one object every worker of a companion attachment passes right before it acts on the target window
// or the panel. It knows the attachment's surface, target context, window observation and window, and the
// newest snapshot revision the coordinator has authorised; work stamped with anything else, or arriving
// after the attachment ended, is refused. Shared by the coordinator, the presenter, the target activator and
// the target window operator, from the main thread and from their own strands.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <variant>

#include "app/companion/model/gate/companion_attachment_execution_gate_failure.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct CompanionAttachmentExecutionScope {
  SurfaceID surfaceID;
  SurfaceTargetContextID targetContextID;
  WindowObservationID observationID;
  WindowIdentity identity;
  friend bool operator==(const CompanionAttachmentExecutionScope&, const CompanionAttachmentExecutionScope&) = default;
};

using CompanionAttachmentAdmission = std::expected<void, CompanionAttachmentExecutionGateFailure>;

class CompanionAttachmentExecutionGate {
 public:
  // Active, with no revision authorised yet.
  explicit CompanionAttachmentExecutionGate(CompanionAttachmentExecutionScope scope) : scope_(scope) {}
  CompanionAttachmentExecutionGate(const CompanionAttachmentExecutionGate&) = delete;
  CompanionAttachmentExecutionGate& operator=(const CompanionAttachmentExecutionGate&) = delete;

  // Fixed at construction; read without the lock.
  const CompanionAttachmentExecutionScope& scope() const { return scope_; }

  // Every check compares the work's surface, context, observation and window with the scope first, in that
  // order, before it looks at the state: a scope mismatch is reported even once the gate is revoked.

  // Makes the token's revision the current one; refuses one below it.
  CompanionAttachmentAdmission authorizeSnapshot(const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID,
                                                 const WindowSnapshotToken& token);
  // Work built from exactly the current revision.
  CompanionAttachmentAdmission validateCurrentSnapshot(const SurfaceID& surfaceID,
                                                       const SurfaceTargetContextID& contextID,
                                                       const WindowSnapshotToken& token) const;
  // Work built from the current revision or an older authorised one.
  CompanionAttachmentAdmission validateAuthorizedSnapshot(const SurfaceID& surfaceID,
                                                          const SurfaceTargetContextID& contextID,
                                                          const WindowSnapshotToken& token) const;
  // The scope alone: passes on a revoked gate and before any authorisation (hiding the panel stays possible).
  CompanionAttachmentAdmission validateScope(const SurfaceID& surfaceID, const SurfaceTargetContextID& contextID,
                                             const WindowSnapshotToken& token) const;

  // Ends the attachment for good; the first reason stays.
  void revoke(CompanionAttachmentRevocationReason reason);

 private:
  struct Active {
    std::optional<std::uint64_t> currentRevision;
  };
  struct Revoked {
    CompanionAttachmentRevocationReason reason;
  };
  using State = std::variant<Active, Revoked>;

  // The scope check, then `rule` on the active state (or the refusal of a revoked one) under the lock.
  template <class GateState, class Rule>
  static CompanionAttachmentAdmission admit(const CompanionAttachmentExecutionScope& scope, std::mutex& mutex,
                                            GateState& state, const SurfaceID& surfaceID,
                                            const SurfaceTargetContextID& contextID, const WindowSnapshotToken& token,
                                            Rule rule);

  const CompanionAttachmentExecutionScope scope_;
  mutable std::mutex mutex_;
  State state_;  // guarded by mutex_
};

}  // namespace wayfern
