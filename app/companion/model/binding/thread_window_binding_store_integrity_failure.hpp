#pragma once
// How the stored bindings, or the bindings as a command would leave them, contradict each other.
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/companion/model/binding/thread_window_binding_validation_failure.hpp"
#include "app/companion/model/binding/window_instance_capture_scope_id.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingStoreIntegrityFailure {
 public:
  struct DuplicateBindingID {
    ThreadWindowBindingID bindingID;
    friend bool operator==(const DuplicateBindingID&, const DuplicateBindingID&) = default;
  };
  // A `child` or `successor` relation names a binding that is not stored.
  struct RelatedBindingMissing {
    ThreadWindowBindingID bindingID;
    ThreadWindowBindingID relatedBindingID;
    friend bool operator==(const RelatedBindingMissing&, const RelatedBindingMissing&) = default;
  };
  // The related binding belongs to `actualThreadID` instead of the binding's own `expectedThreadID`.
  struct RelatedBindingThreadMismatch {
    ThreadWindowBindingID bindingID;
    ThreadWindowBindingID relatedBindingID;
    ThreadID expectedThreadID;
    ThreadID actualThreadID;
    friend bool operator==(const RelatedBindingThreadMismatch&, const RelatedBindingThreadMismatch&) = default;
  };
  // A stored snapshot breaks a rule of its own.
  struct StoredBindingInvalid {
    ThreadWindowBindingID bindingID;
    ThreadWindowBindingValidationFailure failure;
    friend bool operator==(const StoredBindingInvalid&, const StoredBindingInvalid&) = default;
  };
  // Following related bindings came back to one already passed; the path begins and ends with it.
  struct RelationshipCycle {
    std::vector<ThreadWindowBindingID> path;
    friend bool operator==(const RelationshipCycle&, const RelationshipCycle&) = default;
  };
  // Two active bindings hold the same window instance (the first in file order is the incumbent); also
  // a transfer whose incumbent does not hold the transferred window, the replacement conflicting.
  struct CurrentWindowInstanceOccupied {
    WindowInstanceCaptureScopeID captureScopeID;
    WindowIdentity identity;
    ThreadWindowBindingID incumbentBindingID;
    ThreadWindowBindingID conflictingBindingID;
    friend bool operator==(const CurrentWindowInstanceOccupied&, const CurrentWindowInstanceOccupied&) = default;
  };

  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, duplicateBindingID, relatedBindingMissing, relatedBindingThreadMismatch,
                               storedBindingInvalid, relationshipCycle, currentWindowInstanceOccupied);
  using Value = std::variant<DuplicateBindingID, RelatedBindingMissing, RelatedBindingThreadMismatch,
                             StoredBindingInvalid, RelationshipCycle, CurrentWindowInstanceOccupied>;

  template <class Payload>
    requires std::is_constructible_v<Value, Payload>
  ThreadWindowBindingStoreIntegrityFailure(Payload payload) : value_(std::move(payload)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  // Which bindings contradict each other and how, for logs and error reports.
  std::string describe() const;
  friend bool operator==(const ThreadWindowBindingStoreIntegrityFailure&,
                         const ThreadWindowBindingStoreIntegrityFailure&) = default;

 private:
  Value value_;
};

}  // namespace wayfern
