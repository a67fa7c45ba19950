#pragma once
// An agent mode together with the sandbox and approval settings it resolved to.
#include <optional>

#include "app/shared_values/agent_mode_selection.hpp"
#include "app/shared_values/agent_permission_vocabulary.hpp"
#include "app/shared_values/agent_sandbox_policy.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

struct ResolvedPermissionConfiguration {
  AgentModeSelection selection;
  AgentPermissionSandboxSelection sandbox;
  std::optional<AgentApprovalPolicy> approvalPolicy;
  std::optional<AgentApprovalsReviewer> approvalsReviewer;
  friend bool operator==(const ResolvedPermissionConfiguration&, const ResolvedPermissionConfiguration&) = default;
};
FOUNDATION_JSON_RECORD(ResolvedPermissionConfiguration, selection, sandbox, approvalPolicy, approvalsReviewer)


// Whether the fields fit the selection:
//   requestApproval      profile ":workspace",           onRequest, user
//   approveForMe         profile ":workspace",           onRequest, autoReview
//   fullAccess           profile ":danger-full-access",  never,     user
//   customConfiguration  any direct policy,              both approval fields present
//   either profile mode  any profile,                    neither approval field
// The selection's profile is not compared with the sandbox's, and no name is validated here.
bool isConsistentPermissionConfiguration(const ResolvedPermissionConfiguration& configuration);

// Stored as {"selection", "sandbox", "approvalPolicy"?, "approvalsReviewer"?}; an absent approval
// field is left out when written and may be missing or null when read.

}  // namespace wayfern
