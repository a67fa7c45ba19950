#include "app/shared_values/resolved_permission_configuration.hpp"

#include <string_view>

namespace wayfern {
namespace {

bool isBuiltInProfileSandbox(const AgentPermissionSandboxSelection& sandbox, std::string_view profileName) {
  const auto* profile = sandbox.ifPermissionProfile();
  return profile && profile->rawValue == profileName;
}

bool isFixedMode(const ResolvedPermissionConfiguration& configuration, std::string_view profileName,
                 AgentApprovalPolicy policy, AgentApprovalsReviewer reviewer) {
  return isBuiltInProfileSandbox(configuration.sandbox, profileName) && configuration.approvalPolicy == policy &&
         configuration.approvalsReviewer == reviewer;
}

}  // namespace

bool isConsistentPermissionConfiguration(const ResolvedPermissionConfiguration& configuration) {
  switch (configuration.selection.kind()) {
    case AgentModeSelection::Kind::requestApproval:
      return isFixedMode(configuration, kWorkspacePermissionProfileName, AgentApprovalPolicy::onRequest,
                         AgentApprovalsReviewer::user);
    case AgentModeSelection::Kind::approveForMe:
      return isFixedMode(configuration, kWorkspacePermissionProfileName, AgentApprovalPolicy::onRequest,
                         AgentApprovalsReviewer::autoReview);
    case AgentModeSelection::Kind::fullAccess:
      return isFixedMode(configuration, kDangerFullAccessPermissionProfileName, AgentApprovalPolicy::never,
                         AgentApprovalsReviewer::user);
    case AgentModeSelection::Kind::customConfiguration:
      return configuration.sandbox.ifDirect() && configuration.approvalPolicy && configuration.approvalsReviewer;
    case AgentModeSelection::Kind::namedPermissionProfile:
    case AgentModeSelection::Kind::legacyPermissionProfile:
      return configuration.sandbox.ifPermissionProfile() && !configuration.approvalPolicy &&
             !configuration.approvalsReviewer;
  }
  return false;
}

}  // namespace wayfern
