#pragma once
// Why the coordinator of a conversation's first message failed: preparing or claiming the workspace,
// creating the thread, or recording which conversation the thread belongs to. The conversation page
// sees a code chosen by the web item's failure.
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/conversation/history_catalog/agent_workspace_provisioner.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// A refusal of the companion's binding store or activation registry, in words the conversation can
// carry: the refusal's stable code and its description.
struct FirstMessageCompanionRefusal {
  std::string code;
  std::string description;
  friend bool operator==(const FirstMessageCompanionRefusal&, const FirstMessageCompanionRefusal&) = default;
};

struct ConversationFirstMessageCoordinatorFailure {
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    workspace,                   // carries `workspaceFailure`
    activationClaim,             // carries `companionRefusal`
    runtime,                     // carries `busFailure`
    threadWorkspaceMissing,      // the three thread-workspace cases carry `threadID`
    threadWorkspaceInvalid,
    threadWorkspaceMismatch,
    bindingCommitAfterThreadCreated,             // carries `threadID` and `companionRefusal`
    activationAssociationAfterBindingPersisted,  // and `bindingID` too
    coordinatorAbandonedAfterThreadCreated,
    coordinatorAbandoned
  );

  Case kind = Case::coordinatorAbandoned;
  std::optional<AgentRuntimeBusFailure> busFailure;
  std::optional<std::string> threadID;
  std::optional<AgentWorkspaceProvisionerFailure> workspaceFailure;
  std::optional<FirstMessageCompanionRefusal> companionRefusal;
  std::optional<std::string> bindingID;  // the binding the store holds although the registry refused it

  friend bool operator==(const ConversationFirstMessageCoordinatorFailure&,
                         const ConversationFirstMessageCoordinatorFailure&) = default;
};

}  // namespace wayfern
