#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/agent_tools/office_tools/tool/workspace_dependencies_status.hpp"
#include "app/agent_tools/tool_answers/dynamic_tool_json_response.hpp"

namespace wayfern {

std::vector<VadedJSONValue> OfficeToolsDynamicToolDispatcher::toolSpecification() {
  return {officeToolsDescription()};
}

void OfficeToolsDynamicToolDispatcher::connect(std::weak_ptr<OfficeToolsInstallationHandle> officeTools,
                                               std::weak_ptr<AgentExtensionSettingsHandle> extensions) {
  std::lock_guard lock(mutex_);
  officeTools_ = std::move(officeTools);
  extensions_ = std::move(extensions);
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> OfficeToolsDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace || call.tool != kOfficeToolsTool) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  const auto* arguments = call.arguments.ifObject();
  if (!arguments || !arguments->empty()) {
    co_return dynamicToolJSONOutcome(VadedJSONObject{{"error", "invalidArguments"}, {"decisionRequired", true}}, false);
  }
  std::shared_ptr<OfficeToolsInstallationHandle> officeTools;
  std::weak_ptr<AgentExtensionSettingsHandle> extensions;
  {
    std::lock_guard lock(mutex_);
    officeTools = officeTools_.lock();
    extensions = extensions_;
  }
  if (!officeTools) {
    co_return dynamicToolJSONOutcome(
        VadedJSONObject{{"error", "officePluginChannelUnavailable"}, {"decisionRequired", true}}, false);
  }
  // The handle's state, and the backend's skills, live on the main executor: one consistent read there.
  co_await boost::asio::dispatch(officeTools->mainExecutor(), boost::asio::use_awaitable);
  const auto backend = extensions.lock();
  const auto answer =
      workspaceDependenciesStatus(*officeTools, backend ? backend->skills() : std::vector<AgentExtensionSkill>{});
  co_return dynamicToolJSONOutcome(answer.value, answer.success);
}

}  // namespace wayfern
