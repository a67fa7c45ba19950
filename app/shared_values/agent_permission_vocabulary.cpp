#include "app/shared_values/agent_permission_vocabulary.hpp"

#include <string>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

constexpr foundation::StringEnumTable<AgentSandboxMode, 3> kSandboxModeTexts{{
    {AgentSandboxMode::readOnly, "read-only"},
    {AgentSandboxMode::workspaceWrite, "workspace-write"},
    {AgentSandboxMode::dangerFullAccess, "danger-full-access"},
}};

constexpr foundation::StringEnumTable<AgentApprovalPolicy, 3> kApprovalPolicyTexts{{
    {AgentApprovalPolicy::untrusted, "untrusted"},
    {AgentApprovalPolicy::onRequest, "on-request"},
    {AgentApprovalPolicy::never, "never"},
}};

// Writing takes the first text of a case, so "auto_review" must stay ahead of the legacy name.
constexpr foundation::StringEnumTable<AgentApprovalsReviewer, 3> kApprovalsReviewerTexts{{
    {AgentApprovalsReviewer::user, "user"},
    {AgentApprovalsReviewer::autoReview, "auto_review"},
    {AgentApprovalsReviewer::autoReview, "guardian_subagent"},
}};

}  // namespace

std::string_view rawValue(AgentSandboxMode mode) { return foundation::enumToString(kSandboxModeTexts, mode); }
std::string_view rawValue(AgentApprovalPolicy policy) { return foundation::enumToString(kApprovalPolicyTexts, policy); }
std::string_view rawValue(AgentApprovalsReviewer reviewer) {
  return foundation::enumToString(kApprovalsReviewerTexts, reviewer);
}

std::optional<AgentSandboxMode> agentSandboxModeFromRawValue(std::string_view text) {
  return foundation::enumFromString(kSandboxModeTexts, text);
}
std::optional<AgentApprovalPolicy> agentApprovalPolicyFromRawValue(std::string_view text) {
  return foundation::enumFromString(kApprovalPolicyTexts, text);
}
std::optional<AgentApprovalsReviewer> agentApprovalsReviewerFromRawValue(std::string_view text) {
  return foundation::enumFromString(kApprovalsReviewerTexts, text);
}

foundation::Json toJSON(AgentSandboxMode mode) { return foundation::Json(std::string(rawValue(mode))); }
foundation::Json toJSON(AgentApprovalPolicy policy) { return foundation::Json(std::string(rawValue(policy))); }
foundation::Json toJSON(AgentApprovalsReviewer reviewer) { return foundation::Json(std::string(rawValue(reviewer))); }

foundation::Decoded<AgentSandboxMode> fromJSON(const foundation::Json& json, foundation::JsonTag<AgentSandboxMode>) {
  return foundation::decodeStringEnum(json, kSandboxModeTexts, "AgentSandboxMode");
}
foundation::Decoded<AgentApprovalPolicy> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<AgentApprovalPolicy>) {
  return foundation::decodeStringEnum(json, kApprovalPolicyTexts, "AgentApprovalPolicy");
}
foundation::Decoded<AgentApprovalsReviewer> fromJSON(const foundation::Json& json,
                                                     foundation::JsonTag<AgentApprovalsReviewer>) {
  return foundation::decodeStringEnum(json, kApprovalsReviewerTexts, "AgentApprovalsReviewer");
}

}  // namespace wayfern
