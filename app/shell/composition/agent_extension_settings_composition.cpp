#include "app/shell/composition/agent_extension_settings_composition.hpp"

#include <string>

#include "app/conversation/desktop_services/oauth/macos_agent_oauth_authorization_opener.hpp"
#include "app/conversation/page_bridge/item_bridge/glib_main_context_executor.hpp"
#include "app/feedback_telemetry/telemetry/non_fatal_error_recorder.hpp"

namespace wayfern {

std::shared_ptr<AgentExtensionSettingsHandle> composeAgentExtensionSettings(
    AgentRuntimeService runtime, std::optional<std::filesystem::path> vadedHomeURL, foundation::Clock& clock) {
  // A failure the pages show is also recorded once, by its code (never a configuration value).
  auto report = [](std::string_view domain, std::string_view operation, const AgentExtensionSettingsFailure& failure) {
    const auto code = failure.code();
    recordNonFatalError(reportableErrorFromTextForms(code, std::string(domain) + "." + code,
                                                     static_cast<std::int64_t>(failure.kind())),
                        operation, {{"domain", std::string(domain)}});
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
