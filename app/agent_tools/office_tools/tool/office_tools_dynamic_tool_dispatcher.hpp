#pragma once
// OfficeToolsDynamicToolDispatcher: answers the agent's "load_workspace_dependencies" calls with the
// office tools' state (workspace_dependencies_status.hpp). It never starts, retries or waits for a
// preparation: every answer but the ready one carries "decisionRequired": true. Composed before the
// extensions backend exists and connected to it afterwards; it reaches the office tools as the backend's
// `officeTools`. Until the backend is connected, once it is gone, and while it holds no office tools, it
// answers "officePluginChannelUnavailable". Calls may come from any thread; the state is read on the
// backend's main executor.
#include <memory>
#include <mutex>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;

class OfficeToolsDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  // The description offered to the runtime: one element.
  static std::vector<VadedJSONValue> toolSpecification();

  // The extensions backend: the owner of the office tools, whose skills tell which office skills are
  // enabled. Not kept alive by the dispatcher.
  void connect(std::weak_ptr<AgentExtensionSettingsHandle> extensions);

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;

 private:
  std::mutex mutex_;
  std::weak_ptr<AgentExtensionSettingsHandle> extensions_;
};

}  // namespace wayfern
