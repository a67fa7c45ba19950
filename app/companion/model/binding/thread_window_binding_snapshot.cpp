#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"

#include "app/companion/model/binding/thread_window_binding_change_commands.hpp"

namespace wayfern {

using Snapshot = ThreadWindowBindingSnapshot;
using RevisionFailure = ThreadWindowBindingValidationFailure;

ThreadWindowBindingSnapshot ThreadWindowBindingSnapshot::createdBy(const CreateThreadWindowBindingCommand& command) {
  return ThreadWindowBindingSnapshot{
      .id = command.id,
      .threadID = command.threadID,
      .revision = ThreadWindowBindingRevision::initial(),
      .relation = command.relation,
      .lifecycle = ThreadWindowBindingLifecycle::active,
      .creationSource = command.creationSource,
      .recoveryDescriptor = command.recoveryDescriptor,
      .evidence = command.evidence,
      .createdAt = command.committedAt,
      .updatedAt = command.committedAt,
  };
}

std::expected<Snapshot, RevisionFailure> Snapshot::revisedBy(const ReviseThreadWindowBindingCommand& command) const {
  const auto next = revision.next();
  if (!next) return std::unexpected(RevisionFailure::RevisionExhausted{revision});
  Snapshot revised = *this;
  revised.revision = *next;
  revised.relation = command.relation;
  revised.lifecycle = ThreadWindowBindingLifecycle::active;
  revised.recoveryDescriptor = command.recoveryDescriptor;
  revised.evidence = command.evidence;
  revised.updatedAt = command.committedAt;
  return revised;
}

std::expected<Snapshot, RevisionFailure> Snapshot::retiredAt(ThreadWindowBindingTime committedAt) const {
  const auto next = revision.next();
  if (!next) return std::unexpected(RevisionFailure::RevisionExhausted{revision});
  Snapshot retired = *this;
  retired.revision = *next;
  retired.lifecycle = ThreadWindowBindingLifecycle::retired;
  retired.updatedAt = committedAt;
  return retired;
}

}  // namespace wayfern
