#pragma once
// The observations behind a binding's evidence items. None checks its fields: what a binding must
// carry is decided by the validation rules, and every combination can be built and read. Each is
// stored as an object of its fields under their own names.
#include "app/companion/model/binding/thread_window_binding_time.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

// One window instance as observed at one moment; also the window of an activation target and the
// window a transfer hands over.
struct ThreadWindowInstanceEvidence {
  WindowIdentity identity;
  WindowObservationID observationID;
  WindowInstanceCaptureScopeID captureScopeID;
  ThreadWindowBindingTime capturedAt;
  friend bool operator==(const ThreadWindowInstanceEvidence&, const ThreadWindowInstanceEvidence&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowInstanceEvidence, identity, observationID, captureScopeID, capturedAt)

// Two windows seen in an accessibility parent-child relation.
struct ThreadWindowAccessibilityRelationshipEvidence {
  WindowIdentity parentIdentity;
  WindowIdentity childIdentity;
  WindowObservationID observationID;
  WindowInstanceCaptureScopeID captureScopeID;
  ThreadWindowBindingTime capturedAt;
  friend bool operator==(const ThreadWindowAccessibilityRelationshipEvidence&,
                         const ThreadWindowAccessibilityRelationshipEvidence&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowAccessibilityRelationshipEvidence, parentIdentity, childIdentity, observationID,
                       captureScopeID, capturedAt)

// A window that a tool call of the agent created.
struct ThreadWindowToolCausalityEvidence {
  ToolCallID toolCallID;
  WindowIdentity identity;
  WindowObservationID observationID;
  WindowInstanceCaptureScopeID captureScopeID;
  ThreadWindowBindingTime capturedAt;
  friend bool operator==(const ThreadWindowToolCausalityEvidence&, const ThreadWindowToolCausalityEvidence&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowToolCausalityEvidence, toolCallID, identity, observationID, captureScopeID,
                       capturedAt)

// The agent's confirmation, in one dynamic tool call, that a window succeeds an earlier one.
struct ThreadWindowAgentSuccessorEvidence {
  AgentDynamicToolCallID toolCallID;
  WindowIdentity predecessorIdentity;
  ThreadWindowInstanceEvidence successorInstance;
  friend bool operator==(const ThreadWindowAgentSuccessorEvidence&, const ThreadWindowAgentSuccessorEvidence&) = default;
};
FOUNDATION_JSON_RECORD(ThreadWindowAgentSuccessorEvidence, toolCallID, predecessorIdentity, successorInstance)

}  // namespace wayfern
