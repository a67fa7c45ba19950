#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"

#include <optional>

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

void OfficeToolsDynamicToolDispatcher::connect(std::weak_ptr<AgentExtensionSettingsHandle> extensions) {
  std::lock_guard lock(mutex_);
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
  const auto channelUnavailable = [] {
    return dynamicToolJSONOutcome(VadedJSONObject{{"error", "officePluginChannelUnavailable"}, {"decisionRequired", true}},
                                  false);
  };
  std::weak_ptr<AgentExtensionSettingsHandle> extensions;
  {
    std::lock_guard lock(mutex_);
    extensions = extensions_;
  }
  std::optional<boost::asio::any_io_executor> mainExecutor;
  if (const auto backend = extensions.lock()) mainExecutor = backend->mainExecutor();
  if (!mainExecutor) co_return channelUnavailable();
  // The backend's members and the office tools' state live on the main executor: one consistent read
  // there, of a backend that may have gone meanwhile.
  co_await boost::asio::dispatch(*mainExecutor, boost::asio::use_awaitable);
  const auto backend = extensions.lock();
  if (!backend || !backend->officeTools()) co_return channelUnavailable();
  const auto answer = workspaceDependenciesStatus(*backend->officeTools(), backend->skills());
  co_return dynamicToolJSONOutcome(answer.value, answer.success);
}

}  // namespace wayfern
