#pragma once
// The agent runtime's own words for sandboxing and approvals. Each value is a string the runtime
// understands; it is stored and sent as that string.
#include <optional>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// "read-only", "workspace-write", "danger-full-access".
FOUNDATION_NAMED_ENUM(AgentSandboxMode, readOnly, workspaceWrite, dangerFullAccess);

// "untrusted", "on-request", "never".
enum class AgentApprovalPolicy { untrusted, onRequest, never };

// "user", "auto_review". The older name "guardian_subagent" still reads as `autoReview`.
enum class AgentApprovalsReviewer { user, autoReview };

std::string_view rawValue(AgentSandboxMode mode);
std::string_view rawValue(AgentApprovalPolicy policy);
std::string_view rawValue(AgentApprovalsReviewer reviewer);

std::optional<AgentSandboxMode> agentSandboxModeFromRawValue(std::string_view text);
std::optional<AgentApprovalPolicy> agentApprovalPolicyFromRawValue(std::string_view text);
// "user" or "auto_review"/"guardian_subagent"; any other text gives nothing.
std::optional<AgentApprovalsReviewer> agentApprovalsReviewerFromRawValue(std::string_view text);

foundation::Json toJSON(AgentSandboxMode mode);
foundation::Json toJSON(AgentApprovalPolicy policy);
foundation::Json toJSON(AgentApprovalsReviewer reviewer);
foundation::Decoded<AgentSandboxMode> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentSandboxMode>);
foundation::Decoded<AgentApprovalPolicy> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<AgentApprovalPolicy>);
foundation::Decoded<AgentApprovalsReviewer> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentApprovalsReviewer>);

}  // namespace wayfern
