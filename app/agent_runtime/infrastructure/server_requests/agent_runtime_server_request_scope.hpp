#pragma once
// The thread, turn, item and approval a server request concerns. The request's method decides which
// members the scope has; a reply names the same scope as the request it answers.
#include <expected>
#include <optional>
#include <utility>
#include <variant>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_opaque_server_request_id.hpp"
#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_server_request_identity_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_server_request_method.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

class AgentRuntimeServerRequestScope {
 public:
  enum class Case { commandApproval, fileChangeApproval, permissionsApproval, toolUserInput, mcpElicitation };

  struct CommandApproval {
    ThreadID threadID;
    AgentRuntimeOpaqueServerRequestID turnID;
    AgentRuntimeOpaqueServerRequestID itemID;
    std::optional<AgentRuntimeOpaqueServerRequestID> approvalID;
    friend bool operator==(const CommandApproval&, const CommandApproval&) = default;
  };
  // fileChangeApproval, permissionsApproval and toolUserInput.
  struct Item {
    ThreadID threadID;
    AgentRuntimeOpaqueServerRequestID turnID;
    AgentRuntimeOpaqueServerRequestID itemID;
    friend bool operator==(const Item&, const Item&) = default;
  };
  struct McpElicitation {
    ThreadID threadID;
    std::optional<AgentRuntimeOpaqueServerRequestID> turnID;
    friend bool operator==(const McpElicitation&, const McpElicitation&) = default;
  };
  using Payload = std::variant<CommandApproval, Item, McpElicitation>;

  static AgentRuntimeServerRequestScope commandApproval(CommandApproval scope);
  static AgentRuntimeServerRequestScope fileChangeApproval(Item scope);
  static AgentRuntimeServerRequestScope permissionsApproval(Item scope);
  static AgentRuntimeServerRequestScope toolUserInput(Item scope);
  static AgentRuntimeServerRequestScope mcpElicitation(McpElicitation scope);

  // Reads the method's members from the params ("turnId", "itemId", "approvalId" as the method
  // has them, in that order); the first failing member decides the failure.
  static std::expected<AgentRuntimeServerRequestScope, AgentRuntimeServerRequestIdentityFailure> decode(
      AgentRuntimeServerRequestMethod method, ThreadID threadID, const VadedJSONObject& params);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  const ThreadID& threadID() const;
  // Null for an elicitation without a turn.
  const AgentRuntimeOpaqueServerRequestID* turnID() const;
  // Null for an elicitation.
  const AgentRuntimeOpaqueServerRequestID* itemID() const;
  // Null except for a command approval that names its approval.
  const AgentRuntimeOpaqueServerRequestID* approvalID() const;

  friend bool operator==(const AgentRuntimeServerRequestScope&, const AgentRuntimeServerRequestScope&) = default;

 private:
  AgentRuntimeServerRequestScope(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
