#pragma once
// The rule a binding, or a command against it, breaks. Checks run in a fixed order and report only the
// first rule that fails; the store hands the value on inside its own failure. Compared by case and
// payloads, times exactly.
#include <expected>
#include <type_traits>
#include <variant>

#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/companion/model/binding/thread_window_binding_lifecycle.hpp"
#include "app/companion/model/binding/thread_window_binding_revision.hpp"
#include "app/companion/model/binding/thread_window_binding_time.hpp"
#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingValidationFailure {
 public:
  // A `child` or `successor` relation names the binding itself.
  struct SelfReferentialRelation {
    ThreadWindowBindingID bindingID;
    friend bool operator==(const SelfReferentialRelation&, const SelfReferentialRelation&) = default;
  };
  // A `toolCreated` relation without a `toolCreated` item of its tool call.
  struct ToolCreatedEvidenceMissing {
    ToolCallID toolCallID;
    friend bool operator==(const ToolCreatedEvidenceMissing&, const ToolCreatedEvidenceMissing&) = default;
  };
  // An `agentTool` creation source without a `toolCreated` item of its tool call.
  struct AgentToolEvidenceMissing {
    ToolCallID toolCallID;
    friend bool operator==(const AgentToolEvidenceMissing&, const AgentToolEvidenceMissing&) = default;
  };
  // An `agentConfirmedSuccessor` creation source without an `agentConfirmedSuccessor` item of its call.
  struct AgentSuccessorEvidenceMissing {
    AgentDynamicToolCallID toolCallID;
    friend bool operator==(const AgentSuccessorEvidenceMissing&, const AgentSuccessorEvidenceMissing&) = default;
  };
  // A commit time before the binding's creation; for a stored snapshot its update time as `committedAt`.
  struct CommittedBeforeCreation {
    ThreadWindowBindingTime createdAt;
    ThreadWindowBindingTime committedAt;
    friend bool operator==(const CommittedBeforeCreation&, const CommittedBeforeCreation&) = default;
  };
  struct CommittedBeforeCurrentRevision {
    ThreadWindowBindingTime updatedAt;
    ThreadWindowBindingTime committedAt;
    friend bool operator==(const CommittedBeforeCurrentRevision&, const CommittedBeforeCurrentRevision&) = default;
  };
  // A transfer whose commit time differs from its replacement's.
  struct TransferTimestampMismatch {
    ThreadWindowBindingTime transferCommittedAt;
    ThreadWindowBindingTime replacementCommittedAt;
    friend bool operator==(const TransferTimestampMismatch&, const TransferTimestampMismatch&) = default;
  };
  // A stored snapshot retired at revision 0.
  struct ImpossibleLifecycleRevision {
    ThreadWindowBindingLifecycle lifecycle;
    ThreadWindowBindingRevision revision;
    friend bool operator==(const ImpossibleLifecycleRevision&, const ImpossibleLifecycleRevision&) = default;
  };
  // A stored snapshot at revision 0 updated at another time than it was created.
  struct InitialRevisionTimestampMismatch {
    ThreadWindowBindingTime createdAt;
    ThreadWindowBindingTime updatedAt;
    friend bool operator==(const InitialRevisionTimestampMismatch&, const InitialRevisionTimestampMismatch&) = default;
  };
  // The binding is at the largest revision and cannot advance.
  struct RevisionExhausted {
    ThreadWindowBindingRevision revision;
    friend bool operator==(const RevisionExhausted&, const RevisionExhausted&) = default;
  };
  // An empty evidence list, or a transfer replacement without the transferred window.
  struct EvidenceMissing {
    friend bool operator==(const EvidenceMissing&, const EvidenceMissing&) = default;
  };
  // A `userConfirmed` creation source without a `userConfirmed` item.
  struct UserConfirmationEvidenceMissing {
    friend bool operator==(const UserConfirmationEvidenceMissing&, const UserConfirmationEvidenceMissing&) = default;
  };

  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, selfReferentialRelation, toolCreatedEvidenceMissing, agentToolEvidenceMissing,
                               agentSuccessorEvidenceMissing, committedBeforeCreation, committedBeforeCurrentRevision,
                               transferTimestampMismatch, impossibleLifecycleRevision,
                               initialRevisionTimestampMismatch, revisionExhausted, evidenceMissing,
                               userConfirmationEvidenceMissing);
  using Value = std::variant<SelfReferentialRelation, ToolCreatedEvidenceMissing, AgentToolEvidenceMissing,
                             AgentSuccessorEvidenceMissing, CommittedBeforeCreation, CommittedBeforeCurrentRevision,
                             TransferTimestampMismatch, ImpossibleLifecycleRevision, InitialRevisionTimestampMismatch,
                             RevisionExhausted, EvidenceMissing, UserConfirmationEvidenceMissing>;

  // Each case's record is the failure itself, so rules can return it as it stands.
  template <class Payload>
    requires std::is_constructible_v<Value, Payload>
  ThreadWindowBindingValidationFailure(Payload payload) : value_(std::move(payload)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  friend bool operator==(const ThreadWindowBindingValidationFailure&,
                         const ThreadWindowBindingValidationFailure&) = default;

 private:
  Value value_;
};

// Passing, or the first rule that failed.
using ThreadWindowBindingValidation = std::expected<void, ThreadWindowBindingValidationFailure>;

}  // namespace wayfern
