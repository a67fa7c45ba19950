#include "app/shared_values/agent_mode_resolution_failure.hpp"

namespace wayfern {

AgentModeResolutionFailure AgentModeResolutionFailure::permissionProfileMissing(AgentPermissionProfileID profile) {
  return {Case::permissionProfileMissing, std::move(profile)};
}
AgentModeResolutionFailure AgentModeResolutionFailure::permissionProfileDisallowed(AgentPermissionProfileID profile) {
  return {Case::permissionProfileDisallowed, std::move(profile)};
}
AgentModeResolutionFailure AgentModeResolutionFailure::approvalPolicyDisallowed(AgentApprovalPolicy policy) {
  return {Case::approvalPolicyDisallowed, policy};
}
AgentModeResolutionFailure AgentModeResolutionFailure::approvalsReviewerDisallowed(AgentApprovalsReviewer reviewer) {
  return {Case::approvalsReviewerDisallowed, reviewer};
}
AgentModeResolutionFailure AgentModeResolutionFailure::sandboxModeDisallowed(AgentSandboxMode mode) {
  return {Case::sandboxModeDisallowed, mode};
}
AgentModeResolutionFailure AgentModeResolutionFailure::builtInProfileCannotBeNamed(AgentPermissionProfileID profile) {
  return {Case::builtInProfileCannotBeNamed, std::move(profile)};
}
AgentModeResolutionFailure AgentModeResolutionFailure::invalidPermissionProfileID() {
  return {Case::invalidPermissionProfileID, std::monostate{}};
}
AgentModeResolutionFailure AgentModeResolutionFailure::customConfigurationMissing() {
  return {Case::customConfigurationMissing, std::monostate{}};
}

}  // namespace wayfern
