#pragma once
// The commands that change a binding after its creation. Each names the revision its issuer last
// saw; the store applies one only while that is still the stored revision, so of two writers that
// read the same revision only the first changes the binding. Held in memory only.
#include <vector>

#include "app/companion/model/binding/create_thread_window_binding_command.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"

namespace wayfern {

// Replaces the relation, the descriptor and the evidence of an active binding, which stays active.
struct ReviseThreadWindowBindingCommand {
  ThreadWindowBindingID id;
  ThreadWindowBindingRevision expectedRevision;
  ThreadWindowBindingRelation relation;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;
  std::vector<ThreadWindowBindingEvidence> evidence;  // replaces the whole list, in this order
  ThreadWindowBindingTime committedAt;                // not before the binding's creation or last update
};

// Ends a binding for good; the retired snapshot stays stored.
struct RetireThreadWindowBindingCommand {
  ThreadWindowBindingID id;
  ThreadWindowBindingRevision expectedRevision;
  ThreadWindowBindingTime committedAt;  // the moment of retirement
};

// Retires the incumbent and creates its replacement for the same window in one write, so no reader
// sees the window held by both bindings or by neither. The two may belong to different threads.
struct TransferThreadWindowBindingCommand {
  ThreadWindowBindingID incumbentBindingID;
  ThreadWindowBindingRevision incumbentExpectedRevision;
  CreateThreadWindowBindingCommand replacement;
  ThreadWindowInstanceEvidence transferredWindow;  // held by the incumbent, carried by the replacement
  ThreadWindowBindingTime committedAt;             // equal to the replacement's commit time
};

struct ThreadWindowBindingTransferResult {
  ThreadWindowBindingSnapshot retired;  // the incumbent, one revision on
  ThreadWindowBindingSnapshot created;  // the replacement at revision 0
};

}  // namespace wayfern
