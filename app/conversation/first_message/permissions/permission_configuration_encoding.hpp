#pragma once
// The page's permission configuration object and the runtime parameters made from a resolved
// configuration. Pure functions: a malformed or disallowed configuration gives no value, and each
// caller turns that into its own failure.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/last_accepted_composer_configuration.hpp"
#include "app/shared_values/resolved_permission_configuration.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// {"agentMode", "permissions" | ("sandboxMode", "sandboxPolicy"), "approvalPolicy"?, "approvalsReviewer"?}.
// A member of the wrong JSON type counts as absent; an unknown approval text counts as absent too.
std::optional<ResolvedPermissionConfiguration> decodePermissionConfiguration(const foundation::JsonObject& object);

// {"type": "readOnly" | "workspaceWrite" | "dangerFullAccess", ...}; other members are ignored.
std::optional<AgentDirectSandboxPolicy> decodeSandboxPolicy(const foundation::Json& value);
foundation::Json encodeSandboxPolicy(const AgentDirectSandboxPolicy& policy);

// "requestApproval", "approveForMe", "fullAccess", "customConfiguration", or "profile:<name>".
std::string agentModeWireForm(const AgentModeSelection& selection);

// For "thread/resume": "cwd", the approval members when present, "runtimeWorkspaceRoots" [path], and
// "sandbox" (the mode of a direct policy) or "permissions" (the profile).
foundation::JsonObject threadLevelPermissionParams(std::string_view workspacePath,
                                                   const ResolvedPermissionConfiguration& configuration);
// For "thread/settings/update": "cwd", the approval members when present, and "sandboxPolicy" (the
// whole direct policy) or "permissions" (the profile).
foundation::JsonObject turnLevelPermissionParams(std::string_view workspacePath,
                                                 const ResolvedPermissionConfiguration& configuration);

// The composer's choice: the permission configuration object plus the three model texts, each of
// which must obey the composer text rule.
std::optional<LastAcceptedComposerConfiguration> decodeComposerConfiguration(const foundation::JsonObject& permissions,
                                                                             std::string_view modelRouteID,
                                                                             std::string_view modelCatalogRevision,
                                                                             std::string_view reasoningEffort);
// For the page: absent values are written as null.
foundation::Json encodeComposerConfiguration(const LastAcceptedComposerConfiguration& configuration);

}  // namespace wayfern
