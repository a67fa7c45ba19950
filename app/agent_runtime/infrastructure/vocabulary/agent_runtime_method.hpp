#pragma once
// The requests the application sends to the agent runtime. Requests, pending commands and failures
// carry a case of this enumeration, never a free method string.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wayfern {

enum class AgentRuntimeMethod {
  accountLoginStart,
  accountLogout,
  threadStart,
  threadDelete,
  threadResume,
  threadFork,
  threadList,
  threadRead,
  threadCompactStart,
  threadArchive,
  threadUnarchive,
  threadUnsubscribe,
  threadTurnsList,
  threadItemsList,
  threadSettingsUpdate,
  threadQueueAdd,
  threadQueueList,
  threadQueueUpdate,
  threadQueueDelete,
  threadQueueReorder,
  threadQueueStart,
  turnStart,
  turnSteer,
  turnInterrupt,
  modelList,
  permissionProfileList,
  skillsList,
  skillsConfigWrite,
  mcpServerStatusList,
  mcpServerResourceRead,
  mcpServerOAuthLogin,
  mcpServerReload,  // its wire name lies under "config/"
  configRead,
  configRequirementsRead,
  configBatchWrite,
  memoryReset,
  marketplaceAdd,
  marketplaceRemove,
  marketplaceUpgrade,
  pluginList,
  pluginRead,
  pluginInstall,
  pluginUninstall,
  appList,
};

inline constexpr std::size_t kAgentRuntimeMethodCount = 44;

// Every case, in declaration order.
const std::array<AgentRuntimeMethod, kAgentRuntimeMethodCount>& allAgentRuntimeMethods();

// The JSON-RPC "method" member sent on the wire, e.g. "thread/start".
std::string_view wireName(AgentRuntimeMethod method);

// The case whose wire name equals `text` exactly (case-sensitive); nothing for any other text.
std::optional<AgentRuntimeMethod> agentRuntimeMethodFromWireName(std::string_view text);

}  // namespace wayfern
