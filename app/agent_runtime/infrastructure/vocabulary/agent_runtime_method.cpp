#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

using enum AgentRuntimeMethod;

constexpr foundation::StringEnumTable<AgentRuntimeMethod, kAgentRuntimeMethodCount> kMethodWireNames{{
    {accountLoginStart, "account/login/start"},
    {accountLogout, "account/logout"},
    {threadStart, "thread/start"},
    {threadDelete, "thread/delete"},
    {threadResume, "thread/resume"},
    {threadFork, "thread/fork"},
    {threadList, "thread/list"},
    {threadRead, "thread/read"},
    {threadCompactStart, "thread/compact/start"},
    {threadArchive, "thread/archive"},
    {threadUnarchive, "thread/unarchive"},
    {threadUnsubscribe, "thread/unsubscribe"},
    {threadTurnsList, "thread/turns/list"},
    {threadItemsList, "thread/items/list"},
    {threadSettingsUpdate, "thread/settings/update"},
    {threadQueueAdd, "thread/queue/add"},
    {threadQueueList, "thread/queue/list"},
    {threadQueueUpdate, "thread/queue/update"},
    {threadQueueDelete, "thread/queue/delete"},
    {threadQueueReorder, "thread/queue/reorder"},
    {threadQueueStart, "thread/queue/start"},
    {turnStart, "turn/start"},
    {turnSteer, "turn/steer"},
    {turnInterrupt, "turn/interrupt"},
    {modelList, "model/list"},
    {permissionProfileList, "permissionProfile/list"},
    {skillsList, "skills/list"},
    {skillsConfigWrite, "skills/config/write"},
    {mcpServerStatusList, "mcpServerStatus/list"},
    {mcpServerResourceRead, "mcpServer/resource/read"},
    {mcpServerOAuthLogin, "mcpServer/oauth/login"},
    {mcpServerReload, "config/mcpServer/reload"},
    {configRead, "config/read"},
    {configRequirementsRead, "configRequirements/read"},
    {configBatchWrite, "config/batchWrite"},
    {memoryReset, "memory/reset"},
    {marketplaceAdd, "marketplace/add"},
    {marketplaceRemove, "marketplace/remove"},
    {marketplaceUpgrade, "marketplace/upgrade"},
    {pluginList, "plugin/list"},
    {pluginRead, "plugin/read"},
    {pluginInstall, "plugin/install"},
    {pluginUninstall, "plugin/uninstall"},
    {appList, "app/list"},
}};

constexpr std::array<AgentRuntimeMethod, kAgentRuntimeMethodCount> casesOf(
    const foundation::StringEnumTable<AgentRuntimeMethod, kAgentRuntimeMethodCount>& table) {
  std::array<AgentRuntimeMethod, kAgentRuntimeMethodCount> cases{};
  for (std::size_t index = 0; index < table.size(); ++index) cases[index] = table[index].value;
  return cases;
}

constexpr bool listedInDeclarationOrder(
    const foundation::StringEnumTable<AgentRuntimeMethod, kAgentRuntimeMethodCount>& table) {
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (static_cast<std::size_t>(table[index].value) != index) return false;
  }
  return true;
}
static_assert(listedInDeclarationOrder(kMethodWireNames), "every method is listed once, in declaration order");

constexpr std::array<AgentRuntimeMethod, kAgentRuntimeMethodCount> kAllMethods = casesOf(kMethodWireNames);

}  // namespace

const std::array<AgentRuntimeMethod, kAgentRuntimeMethodCount>& allAgentRuntimeMethods() { return kAllMethods; }

std::string_view wireName(AgentRuntimeMethod method) { return foundation::enumToString(kMethodWireNames, method); }

std::optional<AgentRuntimeMethod> agentRuntimeMethodFromWireName(std::string_view text) {
  return foundation::enumFromString(kMethodWireNames, text);
}

}  // namespace wayfern
