#pragma once
// Why an agent mode could not be resolved to a permission configuration.
#include <variant>

#include "app/shared_values/agent_permission_profile_id.hpp"
#include "app/shared_values/agent_permission_vocabulary.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_MODE_RESOLUTION_FAILURE_CASES                 \
  ((permissionProfileMissing, AgentPermissionProfileID))    \
  ((permissionProfileDisallowed, AgentPermissionProfileID)) \
  ((approvalPolicyDisallowed, AgentApprovalPolicy))         \
  ((approvalsReviewerDisallowed, AgentApprovalsReviewer))   \
  ((sandboxModeDisallowed, AgentSandboxMode))               \
  ((builtInProfileCannotBeNamed, AgentPermissionProfileID)) \
  ((invalidPermissionProfileID))                            \
  ((customConfigurationMissing))

struct AgentModeResolutionFailure {
  // What was refused; nothing for the last two cases.
  using Payload =
      std::variant<std::monostate, AgentPermissionProfileID, AgentApprovalPolicy, AgentApprovalsReviewer, AgentSandboxMode>;
  FOUNDATION_FAILURE_CASES(AgentModeResolutionFailure, AGENT_MODE_RESOLUTION_FAILURE_CASES);
};

}  // namespace wayfern
