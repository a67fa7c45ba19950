#pragma once
// One thread-window binding at one revision, as the bindings file keeps it: an object of the ten
// fields under their own names, all required on reading (other members are ignored). Reading checks
// the shape only; the rules across fields are `validate`'s.
#include <vector>

#include "app/companion/model/binding/create_thread_window_binding_command.hpp"
#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/binding/thread_window_binding_validation_failure.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct ReviseThreadWindowBindingCommand;

struct ThreadWindowBindingSnapshot {
  ThreadWindowBindingID id;
  ThreadID threadID;
  ThreadWindowBindingRevision revision;
  ThreadWindowBindingRelation relation;
  ThreadWindowBindingLifecycle lifecycle;
  ThreadWindowBindingCreationSource creationSource;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;
  std::vector<ThreadWindowBindingEvidence> evidence;
  ThreadWindowBindingTime createdAt;
  ThreadWindowBindingTime updatedAt;

  // The binding a create command makes: revision 0, active, created and updated at the commit time.
  static ThreadWindowBindingSnapshot createdBy(const CreateThreadWindowBindingCommand& command);
  // The next snapshots, one revision on; at the largest revision they fail with `revisionExhausted`.
  // A revise takes the command's relation, descriptor and evidence and stays active; a retire keeps
  // them and is final. Either is updated at the commit time; identity, thread, creation source and
  // creation time never change.
  std::expected<ThreadWindowBindingSnapshot, ThreadWindowBindingValidationFailure> revisedBy(
      const ReviseThreadWindowBindingCommand& command) const;
  std::expected<ThreadWindowBindingSnapshot, ThreadWindowBindingValidationFailure> retiredAt(
      ThreadWindowBindingTime committedAt) const;

  // One stored snapshot, as the store checks every binding after loading and before writing: update
  // not before creation, evidence present, the relation's and the creation source's evidence, and at
  // revision 0 an active binding updated when it was created.
  ThreadWindowBindingValidation validate() const;
  // A revise against this snapshot: its commit time, its evidence, its relation, and the creation
  // source that this binding keeps, which the new evidence must still justify.
  ThreadWindowBindingValidation validateRevision(const ReviseThreadWindowBindingCommand& command) const;
  // A commit time neither before the creation nor before the current revision; equal times pass.
  ThreadWindowBindingValidation validateCommitTime(ThreadWindowBindingTime committedAt) const;

  friend bool operator==(const ThreadWindowBindingSnapshot&, const ThreadWindowBindingSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingSnapshot, id, threadID, revision, relation, lifecycle, creationSource,
                       recoveryDescriptor, evidence, createdAt, updatedAt)

}  // namespace wayfern
