#pragma once
// Why an agent mode could not be resolved to a permission configuration.
#include <variant>

#include "app/shared_values/agent_permission_profile_id.hpp"
#include "app/shared_values/agent_permission_vocabulary.hpp"

namespace wayfern {

struct AgentModeResolutionFailure {
  enum class Case {
    permissionProfileMissing,
    permissionProfileDisallowed,
    approvalPolicyDisallowed,
    approvalsReviewerDisallowed,
    sandboxModeDisallowed,
    builtInProfileCannotBeNamed,
    invalidPermissionProfileID,
    customConfigurationMissing,
  };
  // What was refused; nothing for the last two cases.
  using Payload =
      std::variant<std::monostate, AgentPermissionProfileID, AgentApprovalPolicy, AgentApprovalsReviewer, AgentSandboxMode>;

  static AgentModeResolutionFailure permissionProfileMissing(AgentPermissionProfileID profile);
  static AgentModeResolutionFailure permissionProfileDisallowed(AgentPermissionProfileID profile);
  static AgentModeResolutionFailure approvalPolicyDisallowed(AgentApprovalPolicy policy);
  static AgentModeResolutionFailure approvalsReviewerDisallowed(AgentApprovalsReviewer reviewer);
  static AgentModeResolutionFailure sandboxModeDisallowed(AgentSandboxMode mode);
  static AgentModeResolutionFailure builtInProfileCannotBeNamed(AgentPermissionProfileID profile);
  static AgentModeResolutionFailure invalidPermissionProfileID();
  static AgentModeResolutionFailure customConfigurationMissing();

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  friend bool operator==(const AgentModeResolutionFailure&, const AgentModeResolutionFailure&) = default;

 private:
  AgentModeResolutionFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
