#pragma once
// The binding store's rules for create commands; it keeps no state, each check depends only on its
// arguments.
#include <vector>

#include "app/companion/model/binding/create_thread_window_binding_command.hpp"
#include "app/companion/model/binding/thread_window_binding_validation_failure.hpp"

namespace wayfern {

struct ThreadWindowBindingPolicy {
  // Evidence present, then the relation's evidence, then the creation source's.
  ThreadWindowBindingValidation validateRelationEvidence(const CreateThreadWindowBindingCommand& command) const;
  // `userConfirmed` needs a `userConfirmed` item; `agentTool` a `toolCreated` item of its tool call;
  // `agentConfirmedSuccessor` an `agentConfirmedSuccessor` item of its call. Nothing else is demanded.
  ThreadWindowBindingValidation validateCreationSourceEvidence(
      const ThreadWindowBindingCreationSource& source, const std::vector<ThreadWindowBindingEvidence>& evidence) const;
};

// The relation rule: `child` and `successor` name another binding than `bindingID`, `toolCreated`
// needs a `toolCreated` item of its tool call. Whether a named binding exists is the store's question.
ThreadWindowBindingValidation validateRelationRule(const ThreadWindowBindingRelation& relation,
                                                   const ThreadWindowBindingID& bindingID,
                                                   const std::vector<ThreadWindowBindingEvidence>& evidence);

// Whether the evidence holds a `currentWindowInstance` item equal to `instance` in every field.
bool carriesCurrentWindowInstance(const std::vector<ThreadWindowBindingEvidence>& evidence,
                                  const ThreadWindowInstanceEvidence& instance);

}  // namespace wayfern
