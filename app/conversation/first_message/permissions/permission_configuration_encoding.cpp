#include "app/conversation/first_message/permissions/permission_configuration_encoding.hpp"

#include <utility>
#include <variant>

namespace wayfern {
namespace {

constexpr std::string_view kProfileModePrefix = "profile:";

// A member counts only when it has the expected JSON type.
const std::string* permissionStringMember(const foundation::JsonObject& object, std::string_view name) {
  return foundation::findString(object, name);
}

const foundation::JsonObject* permissionObjectMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* member = foundation::findMember(object, name);
  return member ? member->ifObject() : nullptr;
}

std::optional<AgentPermissionProfileID> validProfile(std::string_view name) {
  auto profile = AgentPermissionProfileID::initValidatingName(name);
  if (!profile) return std::nullopt;
  return std::move(*profile);
}

std::optional<AgentModeSelection> decodeAgentMode(const foundation::JsonObject& object) {
  const auto* mode = permissionStringMember(object, "agentMode");
  if (!mode) return std::nullopt;
  if (*mode == "requestApproval") return AgentModeSelection::requestApproval();
  if (*mode == "approveForMe") return AgentModeSelection::approveForMe();
  if (*mode == "fullAccess") return AgentModeSelection::fullAccess();
  if (*mode == "customConfiguration") return AgentModeSelection::customConfiguration();
  if (!mode->starts_with(kProfileModePrefix)) return std::nullopt;
  const std::string_view name = std::string_view(*mode).substr(kProfileModePrefix.size());
  const auto* permissions = permissionStringMember(object, "permissions");
  // Built-in profiles belong to the fixed modes; a profile mode names a profile of the user's own.
  if (!permissions || *permissions != name || name.starts_with(':')) return std::nullopt;
  auto profile = validProfile(name);
  if (!profile) return std::nullopt;
  return AgentModeSelection::namedPermissionProfile(std::move(*profile));
}

std::optional<AgentPermissionSandboxSelection> decodeSandboxSelection(const foundation::JsonObject& object) {
  const auto* permissions = permissionStringMember(object, "permissions");
  const auto* sandboxMode = permissionStringMember(object, "sandboxMode");
  const auto* sandboxPolicy = permissionObjectMember(object, "sandboxPolicy");
  if (permissions) {
    if (sandboxMode || sandboxPolicy) return std::nullopt;
    auto profile = validProfile(*permissions);
    if (!profile) return std::nullopt;
    return AgentPermissionSandboxSelection::permissionProfile(std::move(*profile));
  }
  if (!sandboxMode || !sandboxPolicy) return std::nullopt;
  const auto mode = agentSandboxModeFromRawValue(*sandboxMode);
  if (!mode) return std::nullopt;
  auto policy = decodeSandboxPolicy(foundation::Json(*sandboxPolicy));
  if (!policy || policy->sandboxMode() != *mode) return std::nullopt;
  return AgentPermissionSandboxSelection::direct(std::move(*policy));
}

std::optional<bool> booleanMember(const foundation::JsonObject& object, std::string_view name) {
  const auto* member = foundation::findMember(object, name);
  if (!member || !member->ifBool()) return std::nullopt;
  return *member->ifBool();
}

void setApprovalMembers(foundation::JsonObject& params, const ResolvedPermissionConfiguration& configuration) {
  if (configuration.approvalPolicy) params["approvalPolicy"] = std::string(rawValue(*configuration.approvalPolicy));
  if (configuration.approvalsReviewer) {
    params["approvalsReviewer"] = std::string(rawValue(*configuration.approvalsReviewer));
  }
}

}  // namespace

std::optional<AgentDirectSandboxPolicy> decodeSandboxPolicy(const foundation::Json& value) {
  const auto* object = value.ifObject();
  if (!object) return std::nullopt;
  const auto* type = foundation::findString(*object, "type");
  if (!type) return std::nullopt;
  if (*type == "dangerFullAccess") return AgentDirectSandboxPolicy::dangerFullAccess();
  if (*type == "readOnly") {
    const auto network = booleanMember(*object, "networkAccess");
    if (!network) return std::nullopt;
    return AgentDirectSandboxPolicy::readOnly(*network);
  }
  if (*type != "workspaceWrite") return std::nullopt;
  const auto* rootsMember = foundation::findMember(*object, "writableRoots");
  const auto* roots = rootsMember ? rootsMember->ifArray() : nullptr;
  if (!roots) return std::nullopt;
  AgentWorkspaceWriteSandboxPolicy policy;
  for (const auto& root : *roots) {
    if (!root.ifString()) return std::nullopt;
    policy.writableRoots.push_back(*root.ifString());
  }
  const auto network = booleanMember(*object, "networkAccess");
  const auto excludeTmpdir = booleanMember(*object, "excludeTmpdirEnvVar");
  const auto excludeSlashTmp = booleanMember(*object, "excludeSlashTmp");
  if (!network || !excludeTmpdir || !excludeSlashTmp) return std::nullopt;
  policy.networkAccess = *network;
  policy.excludeTmpdirEnvVar = *excludeTmpdir;
  policy.excludeSlashTmp = *excludeSlashTmp;
  return AgentDirectSandboxPolicy::workspaceWrite(std::move(policy));
}

foundation::Json encodeSandboxPolicy(const AgentDirectSandboxPolicy& policy) {
  return std::visit(
      [](const auto& value) -> foundation::Json {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, AgentDirectSandboxPolicy::ReadOnly>) {
          return foundation::JsonObject{{"type", "readOnly"}, {"networkAccess", value.networkAccess}};
        } else if constexpr (std::is_same_v<Value, AgentWorkspaceWriteSandboxPolicy>) {
          foundation::JsonArray roots(value.writableRoots.begin(), value.writableRoots.end());
          return foundation::JsonObject{{"type", "workspaceWrite"},
                                        {"writableRoots", std::move(roots)},
                                        {"networkAccess", value.networkAccess},
                                        {"excludeTmpdirEnvVar", value.excludeTmpdirEnvVar},
                                        {"excludeSlashTmp", value.excludeSlashTmp}};
        } else {
          return foundation::JsonObject{{"type", "dangerFullAccess"}};
        }
      },
      policy.value());
}

std::optional<ResolvedPermissionConfiguration> decodePermissionConfiguration(const foundation::JsonObject& object) {
  auto selection = decodeAgentMode(object);
  if (!selection) return std::nullopt;
  auto sandbox = decodeSandboxSelection(object);
  if (!sandbox) return std::nullopt;
  std::optional<AgentApprovalPolicy> approvalPolicy;
  if (const auto* text = permissionStringMember(object, "approvalPolicy")) {
    approvalPolicy = agentApprovalPolicyFromRawValue(*text);
  }
  std::optional<AgentApprovalsReviewer> approvalsReviewer;
  if (const auto* text = permissionStringMember(object, "approvalsReviewer")) {
    approvalsReviewer = agentApprovalsReviewerFromRawValue(*text);
  }
  ResolvedPermissionConfiguration configuration{std::move(*selection), std::move(*sandbox), approvalPolicy,
                                                approvalsReviewer};
  if (!isConsistentPermissionConfiguration(configuration)) return std::nullopt;
  return configuration;
}

std::string agentModeWireForm(const AgentModeSelection& selection) {
  if (const auto* profile = selection.permissionProfile()) {
    return std::string(kProfileModePrefix) + profile->rawValue;
  }
  return std::string(rawValue(selection.kind()));
}

foundation::JsonObject threadLevelPermissionParams(std::string_view workspacePath,
                                                   const ResolvedPermissionConfiguration& configuration) {
  foundation::JsonObject params{{"cwd", std::string(workspacePath)},
                                {"runtimeWorkspaceRoots", foundation::JsonArray{std::string(workspacePath)}}};
  setApprovalMembers(params, configuration);
  if (const auto* direct = configuration.sandbox.ifDirect()) {
    params["sandbox"] = std::string(rawValue(direct->sandboxMode()));
  } else if (const auto* profile = configuration.sandbox.ifPermissionProfile()) {
    params["permissions"] = profile->rawValue;
  }
  return params;
}

foundation::JsonObject turnLevelPermissionParams(std::string_view workspacePath,
                                                 const ResolvedPermissionConfiguration& configuration) {
  foundation::JsonObject params{{"cwd", std::string(workspacePath)}};
  setApprovalMembers(params, configuration);
  if (const auto* direct = configuration.sandbox.ifDirect()) {
    params["sandboxPolicy"] = encodeSandboxPolicy(*direct);
  } else if (const auto* profile = configuration.sandbox.ifPermissionProfile()) {
    params["permissions"] = profile->rawValue;
  }
  return params;
}

std::optional<LastAcceptedComposerConfiguration> decodeComposerConfiguration(const foundation::JsonObject& permissions,
                                                                             std::string_view modelRouteID,
                                                                             std::string_view modelCatalogRevision,
                                                                             std::string_view reasoningEffort) {
  auto configuration = decodePermissionConfiguration(permissions);
  if (!configuration) return std::nullopt;
  if (!validateComposerConfigurationField(SettingsComposerConfigurationField::modelRouteID, modelRouteID) ||
      !validateComposerConfigurationField(SettingsComposerConfigurationField::modelCatalogRevision,
                                          modelCatalogRevision) ||
      !validateComposerConfigurationField(SettingsComposerConfigurationField::reasoningEffort, reasoningEffort)) {
    return std::nullopt;
  }
  auto agentMode = configuration->selection;
  return LastAcceptedComposerConfiguration{std::string(modelRouteID), std::string(modelCatalogRevision),
                                           std::string(reasoningEffort), std::move(agentMode),
                                           std::move(*configuration)};
}

foundation::Json encodeComposerConfiguration(const LastAcceptedComposerConfiguration& configuration) {
  const auto& permissions = configuration.permissionConfiguration;
  foundation::JsonObject page{{"modelRouteID", configuration.modelRouteID},
                              {"modelCatalogRevision", configuration.modelCatalogRevision},
                              {"effort", configuration.reasoningEffort},
                              {"agentMode", agentModeWireForm(configuration.agentMode)},
                              {"approvalPolicy", nullptr},
                              {"approvalsReviewer", nullptr}};
  setApprovalMembers(page, permissions);
  if (const auto* direct = permissions.sandbox.ifDirect()) {
    page["permissions"] = nullptr;
    page["sandboxMode"] = std::string(rawValue(direct->sandboxMode()));
    page["sandboxPolicy"] = encodeSandboxPolicy(*direct);
  } else if (const auto* profile = permissions.sandbox.ifPermissionProfile()) {
    page["permissions"] = profile->rawValue;
    page["sandboxMode"] = nullptr;
    page["sandboxPolicy"] = nullptr;
  }
  return page;
}

}  // namespace wayfern
