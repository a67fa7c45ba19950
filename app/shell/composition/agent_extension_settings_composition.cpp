#include "app/shell/composition/agent_extension_settings_composition.hpp"

#include "app/agent_tools/failure_reporting/extension_settings_failure_reporting.hpp"
#include "app/conversation/desktop_services/oauth/macos_agent_oauth_authorization_opener.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"

namespace wayfern {

std::shared_ptr<AgentExtensionSettingsHandle> composeAgentExtensionSettings(
    AgentRuntimeService runtime, std::optional<std::filesystem::path> vadedHomeURL, foundation::Clock& clock) {
  // A failure the pages show is also reported once, under the handle's feature with the operation's name,
  // by its code (never a configuration value); expected outcomes are left out and a runtime bus failure it
  // carries is reported in its place.
  auto report = [](std::string_view feature, std::string_view operation, const AgentExtensionSettingsFailure& failure) {
    reportOperationFailure(failure, feature, operation);
  };
  return std::make_shared<AgentExtensionSettingsHandle>(AgentExtensionSettingsHandle::Dependencies{
      .mainExecutor = GLibMainContextExecutor{},
      .runtime = std::move(runtime),
      .skillsWorkspaceURL = std::move(vadedHomeURL),
      .authorizationOpener = std::make_shared<MacOSAgentOAuthAuthorizationOpener>(),
      .readMcpList = AgentExtensionSettingsHandle::defaultReadMcpList(clock),
      .clock = &clock,
      .reportOperationFailure = std::move(report),
      .collationLocale = {}});
}

}  // namespace wayfern
