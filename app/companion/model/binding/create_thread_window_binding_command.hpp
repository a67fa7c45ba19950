#pragma once
// The request to create one binding; also the replacement a transfer creates. Held in memory only.
#include <vector>

#include "app/companion/model/binding/thread_window_binding_creation_source.hpp"
#include "app/companion/model/binding/thread_window_binding_evidence.hpp"
#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/companion/model/binding/thread_window_binding_relation.hpp"
#include "app/companion/model/binding/thread_window_binding_time.hpp"
#include "app/companion/model/binding/thread_window_recovery_descriptor.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

struct CreateThreadWindowBindingCommand {
  ThreadWindowBindingID id;  // new to the store: a fresh identifier in every flow
  ThreadID threadID;
  ThreadWindowBindingRelation relation;
  ThreadWindowBindingCreationSource creationSource;
  ThreadWindowRecoveryDescriptor recoveryDescriptor;
  std::vector<ThreadWindowBindingEvidence> evidence;  // in this order; never empty
  ThreadWindowBindingTime committedAt;                // becomes both creation and update time
};

}  // namespace wayfern
