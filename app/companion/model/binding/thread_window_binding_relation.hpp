#pragma once
// How a bound window stands to the thread's other bound windows. `child` and `successor` name a
// related binding, which must be another binding of the same thread. Stored as a case object whose
// member holds an object of the payload's labelled fields, or an empty object.
#include <optional>
#include <variant>

#include "app/companion/model/binding/thread_window_binding_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingRelation {
 public:
  struct Origin {
    friend bool operator==(const Origin&, const Origin&) = default;
  };
  struct Child {
    ThreadWindowBindingID parentBindingID;
    friend bool operator==(const Child&, const Child&) = default;
  };
  struct Successor {
    ThreadWindowBindingID predecessorBindingID;
    friend bool operator==(const Successor&, const Successor&) = default;
  };
  struct Supporting {
    friend bool operator==(const Supporting&, const Supporting&) = default;
  };
  struct ToolCreated {
    ToolCallID toolCallID;
    friend bool operator==(const ToolCreated&, const ToolCreated&) = default;
  };
  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, origin, child, successor, supporting, toolCreated);
  using Value = std::variant<Origin, Child, Successor, Supporting, ToolCreated>;

  explicit ThreadWindowBindingRelation(Value value) : value_(std::move(value)) {}
  static ThreadWindowBindingRelation origin() { return ThreadWindowBindingRelation(Origin{}); }
  static ThreadWindowBindingRelation child(ThreadWindowBindingID parent) {
    return ThreadWindowBindingRelation(Child{parent});
  }
  static ThreadWindowBindingRelation successor(ThreadWindowBindingID predecessor) {
    return ThreadWindowBindingRelation(Successor{predecessor});
  }
  static ThreadWindowBindingRelation supporting() { return ThreadWindowBindingRelation(Supporting{}); }
  static ThreadWindowBindingRelation toolCreated(ToolCallID call) { return ThreadWindowBindingRelation(ToolCreated{call}); }

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  // The binding a `child` or `successor` relation names; nothing for the other cases.
  std::optional<ThreadWindowBindingID> relatedBindingID() const;
  const ToolCreated* ifToolCreated() const { return std::get_if<ToolCreated>(&value_); }

  friend bool operator==(const ThreadWindowBindingRelation&, const ThreadWindowBindingRelation&) = default;

 private:
  Value value_;
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingRelation::Child, parentBindingID)
FOUNDATION_JSON_RECORD(ThreadWindowBindingRelation::Successor, predecessorBindingID)
FOUNDATION_JSON_RECORD(ThreadWindowBindingRelation::ToolCreated, toolCallID)

foundation::Json toJSON(const ThreadWindowBindingRelation& relation);
foundation::Decoded<ThreadWindowBindingRelation> fromJSON(const foundation::Json& json,
                                                          foundation::JsonTag<ThreadWindowBindingRelation>);

}  // namespace wayfern
