#pragma once
// The switch controller's vocabulary: what the companion's conversation is doing (the header renders
// it), why a switch failed, and the one operation the person can retry.
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/companion/hosts/companion_new_task_transition_failure.hpp"
#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"
#include "app/companion/registry/companion_conversation_binding_switch.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionConversationSwitchFailure {
  // A new task failed and the previous conversation came back.
  OBSERVATION_CASE(newTaskTransition, CompanionNewTaskTransitionFailure failure;);
  // A new task failed and bringing the previous conversation back failed too.
  OBSERVATION_CASE(newTaskPresentationRestore, CompanionNewTaskTransitionFailure original;
                   ConversationWebItemFailure restoration;);
  OBSERVATION_CASE(resume, ConversationWebItemFailure failure;);
  OBSERVATION_CASE(activationClaim, CompanionActivationRegistryError failure;);
  OBSERVATION_CASE(bindingPersistence, ThreadWindowBindingStoreFailure failure;);
  // The binding was written; the registry refused the association.
  OBSERVATION_CASE(registryAfterBindingPersistence, ThreadWindowBindingID bindingID;
                   CompanionActivationRegistryError failure;);
  OBSERVATION_CASES_OUT_OF_LINE(CompanionConversationSwitchFailure, newTaskTransition, newTaskPresentationRestore,
                                resume, activationClaim, bindingPersistence, registryAfterBindingPersistence);
};

struct CompanionConversationSwitchState {
  // The thread's page is loading and its resume awaited.
  OBSERVATION_CASE(resuming, ThreadID threadID;);
  // Pending registry work is settled before a resume, or the thread's binding is written.
  OBSERVATION_CASE(persistingBinding, ThreadID threadID;);
  OBSERVATION_CASE(ready, ThreadID threadID;);
  OBSERVATION_CASE(failed, ThreadID threadID; CompanionConversationSwitchFailure failure;);
  OBSERVATION_CASE(idle, );
  // A new-task transition, or the restore after a failed one, is running.
  OBSERVATION_CASE(preparingNewTask, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionConversationSwitchState, resuming, persistingBinding, ready, failed, idle,
                                preparingNewTask);

  bool blocksNewTask() const;
  bool blocksConversationSwitch() const;
};

struct CompanionPendingRegistryAssociation {
  CompanionConversationAssociationPlan plan;
  ThreadWindowBindingSnapshot binding;
  CompanionThreadBinding replacement;
};

// The plan and the snapshots it carries have no equality: the cases are told apart by their kind.
struct CompanionConversationRetryOperation {
  struct restoreNewTaskPresentation {
    ThreadID threadID;
    CompanionNewTaskTransitionFailure originalFailure;
  };
  struct resume {
    ThreadID threadID;
  };
  struct persist {
    CompanionConversationAssociationPlan plan;
  };
  struct registry {
    CompanionPendingRegistryAssociation association;
  };
  struct newTask {};
  using Case = std::variant<restoreNewTaskPresentation, resume, persist, registry, newTask>;
  template <class C>
    requires std::is_constructible_v<Case, C>
  CompanionConversationRetryOperation(C chosen) : value(std::move(chosen)) {}  // NOLINT: implicit, as the cases
  Case value;
};

}  // namespace wayfern
