#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"
#include "app/companion/model/binding/thread_window_binding_policy.hpp"

namespace wayfern {

using SnapshotRuleFailure = ThreadWindowBindingValidationFailure;
using StoredSnapshot = ThreadWindowBindingSnapshot;

ThreadWindowBindingValidation StoredSnapshot::validate() const {
  if (updatedAt < createdAt) return std::unexpected(SnapshotRuleFailure::CommittedBeforeCreation{createdAt, updatedAt});
  if (evidence.empty()) return std::unexpected(SnapshotRuleFailure::EvidenceMissing{});
  if (auto relationRule = validateRelationRule(relation, id, evidence); !relationRule) return relationRule;
  if (auto sourceRule = ThreadWindowBindingPolicy{}.validateCreationSourceEvidence(creationSource, evidence);
      !sourceRule) {
    return sourceRule;
  }
  if (revision == ThreadWindowBindingRevision::initial()) {
    if (lifecycle == ThreadWindowBindingLifecycle::retired) {
      return std::unexpected(SnapshotRuleFailure::ImpossibleLifecycleRevision{lifecycle, revision});
    }
    if (updatedAt != createdAt) return std::unexpected(SnapshotRuleFailure::InitialRevisionTimestampMismatch{createdAt, updatedAt});
  }
  return {};
}

ThreadWindowBindingValidation StoredSnapshot::validateCommitTime(ThreadWindowBindingTime committedAt) const {
  if (committedAt < createdAt) return std::unexpected(SnapshotRuleFailure::CommittedBeforeCreation{createdAt, committedAt});
  if (committedAt < updatedAt) return std::unexpected(SnapshotRuleFailure::CommittedBeforeCurrentRevision{updatedAt, committedAt});
  return {};
}

ThreadWindowBindingValidation StoredSnapshot::validateRevision(const ReviseThreadWindowBindingCommand& command) const {
  if (auto time = validateCommitTime(command.committedAt); !time) return time;
  if (command.evidence.empty()) return std::unexpected(SnapshotRuleFailure::EvidenceMissing{});
  if (auto relationRule = validateRelationRule(command.relation, command.id, command.evidence); !relationRule) {
    return relationRule;
  }
  // A revise cannot change how the binding was created, so its new evidence must still show it.
  return ThreadWindowBindingPolicy{}.validateCreationSourceEvidence(creationSource, command.evidence);
}

}  // namespace wayfern
