#pragma once
// One thread-window binding at one revision, as the bindings file keeps it: an object of the ten
// fields under their own names, all required on reading (other members are ignored). Reading checks
// the shape only; the rules across fields are `validate`'s.
#include <vector>

#include "app/companion/model/binding/create_thread_window_binding_command.hpp"
#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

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

  friend bool operator==(const ThreadWindowBindingSnapshot&, const ThreadWindowBindingSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingSnapshot, id, threadID, revision, relation, lifecycle, creationSource,
                       recoveryDescriptor, evidence, createdAt, updatedAt)

}  // namespace wayfern
