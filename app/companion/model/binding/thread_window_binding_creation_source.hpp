#pragma once
// Who established a binding: the user, a tool call of the agent, or the agent confirming a successor
// window in a dynamic tool call. Set at creation and kept by every revision. Stored as a case object
// whose member holds {"toolCallID": ...} or an empty object.
#include <variant>

#include "app/agent_ids/agent_dynamic_tool_call_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "foundation/json/json_record.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingCreationSource {
 public:
  struct UserConfirmed {
    friend bool operator==(const UserConfirmed&, const UserConfirmed&) = default;
  };
  struct AgentTool {
    ToolCallID toolCallID;
    friend bool operator==(const AgentTool&, const AgentTool&) = default;
  };
  struct AgentConfirmedSuccessor {
    AgentDynamicToolCallID toolCallID;
    friend bool operator==(const AgentConfirmedSuccessor&, const AgentConfirmedSuccessor&) = default;
  };
  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, userConfirmed, agentTool, agentConfirmedSuccessor);
  using Value = std::variant<UserConfirmed, AgentTool, AgentConfirmedSuccessor>;

  explicit ThreadWindowBindingCreationSource(Value value) : value_(std::move(value)) {}
  static ThreadWindowBindingCreationSource userConfirmed() { return ThreadWindowBindingCreationSource(UserConfirmed{}); }
  static ThreadWindowBindingCreationSource agentTool(ToolCallID call) {
    return ThreadWindowBindingCreationSource(AgentTool{call});
  }
  static ThreadWindowBindingCreationSource agentConfirmedSuccessor(AgentDynamicToolCallID call) {
    return ThreadWindowBindingCreationSource(AgentConfirmedSuccessor{std::move(call)});
  }

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }

  friend bool operator==(const ThreadWindowBindingCreationSource&, const ThreadWindowBindingCreationSource&) = default;

 private:
  Value value_;
};
FOUNDATION_JSON_RECORD(ThreadWindowBindingCreationSource::AgentTool, toolCallID)
FOUNDATION_JSON_RECORD(ThreadWindowBindingCreationSource::AgentConfirmedSuccessor, toolCallID)

foundation::Json toJSON(const ThreadWindowBindingCreationSource& source);
foundation::Decoded<ThreadWindowBindingCreationSource> fromJSON(
    const foundation::Json& json, foundation::JsonTag<ThreadWindowBindingCreationSource>);

}  // namespace wayfern
