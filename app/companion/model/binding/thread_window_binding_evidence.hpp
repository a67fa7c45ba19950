#pragma once
// One reason a binding claims its window: the user chose it, the instance itself, an accessibility
// parent-child relation, a tool call that created it, or the agent's successor confirmation. Stored as
// {"<case>": {}} for `userConfirmed` and {"<case>": {"_0": <record>}} for the others.
#include <variant>

#include "app/companion/model/binding/thread_window_evidence_records.hpp"
#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingEvidence {
 public:
  struct UserConfirmed {
    friend bool operator==(const UserConfirmed&, const UserConfirmed&) = default;
  };
  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, userConfirmed, currentWindowInstance, accessibilityParent, toolCreated,
                               agentConfirmedSuccessor);
  using Value = std::variant<UserConfirmed, ThreadWindowInstanceEvidence,
                             ThreadWindowAccessibilityRelationshipEvidence, ThreadWindowToolCausalityEvidence,
                             ThreadWindowAgentSuccessorEvidence>;

  explicit ThreadWindowBindingEvidence(Value value) : value_(std::move(value)) {}
  static ThreadWindowBindingEvidence userConfirmed() { return ThreadWindowBindingEvidence(UserConfirmed{}); }
  static ThreadWindowBindingEvidence currentWindowInstance(ThreadWindowInstanceEvidence instance) {
    return ThreadWindowBindingEvidence(std::move(instance));
  }
  static ThreadWindowBindingEvidence accessibilityParent(ThreadWindowAccessibilityRelationshipEvidence relation) {
    return ThreadWindowBindingEvidence(std::move(relation));
  }
  static ThreadWindowBindingEvidence toolCreated(ThreadWindowToolCausalityEvidence causality) {
    return ThreadWindowBindingEvidence(std::move(causality));
  }
  static ThreadWindowBindingEvidence agentConfirmedSuccessor(ThreadWindowAgentSuccessorEvidence confirmation) {
    return ThreadWindowBindingEvidence(std::move(confirmation));
  }

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  const ThreadWindowInstanceEvidence* ifCurrentWindowInstance() const {
    return std::get_if<ThreadWindowInstanceEvidence>(&value_);
  }
  const ThreadWindowToolCausalityEvidence* ifToolCreated() const {
    return std::get_if<ThreadWindowToolCausalityEvidence>(&value_);
  }
  const ThreadWindowAgentSuccessorEvidence* ifAgentConfirmedSuccessor() const {
    return std::get_if<ThreadWindowAgentSuccessorEvidence>(&value_);
  }

  // Same case and, for payload cases, equal payloads.
  friend bool operator==(const ThreadWindowBindingEvidence&, const ThreadWindowBindingEvidence&) = default;

 private:
  Value value_;
};

foundation::Json toJSON(const ThreadWindowBindingEvidence& evidence);
foundation::Decoded<ThreadWindowBindingEvidence> fromJSON(const foundation::Json& json,
                                                          foundation::JsonTag<ThreadWindowBindingEvidence>);

}  // namespace wayfern
