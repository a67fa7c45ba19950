#pragma once
// Why the coordinator of a conversation's first message failed: preparing or claiming the workspace,
// creating the thread, or recording which conversation the thread belongs to. The conversation page
// sees a code chosen by the web item's failure.
#include <optional>
#include <string>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

struct ConversationFirstMessageCoordinatorFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    workspace,                   // carries `workspaceFailure`
    activationClaim,
    runtime,                     // carries `busFailure`
    threadWorkspaceMissing,      // the three thread-workspace cases carry `threadID`
    threadWorkspaceInvalid,
    threadWorkspaceMismatch,
    bindingCommitAfterThreadCreated,
    activationAssociationAfterBindingPersisted,
    coordinatorAbandonedAfterThreadCreated,
    coordinatorAbandoned
  );

  Case kind = Case::coordinatorAbandoned;
  std::optional<AgentRuntimeBusFailure> busFailure;
  std::optional<std::string> threadID;
  std::optional<AgentWorkspaceProvisionerFailure> workspaceFailure;

  friend bool operator==(const ConversationFirstMessageCoordinatorFailure&,
                         const ConversationFirstMessageCoordinatorFailure&) = default;
};

}  // namespace wayfern
