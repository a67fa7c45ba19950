#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wayfern {
namespace {

using enum AgentRuntimeMethod;

const std::vector<std::pair<AgentRuntimeMethod, std::string>> kExpectedWireNames{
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
};

TEST(AgentRuntimeMethodTest, EveryCaseHasItsWireNameAndReadsBackFromIt) {
  ASSERT_EQ(allAgentRuntimeMethods().size(), kExpectedWireNames.size());
  for (std::size_t index = 0; index < kExpectedWireNames.size(); ++index) {
    const auto& [method, wire] = kExpectedWireNames[index];
    SCOPED_TRACE(wire);
    EXPECT_EQ(allAgentRuntimeMethods()[index], method);
    EXPECT_EQ(wireName(method), wire);
    EXPECT_EQ(agentRuntimeMethodFromWireName(wire), method);
  }
}

TEST(AgentRuntimeMethodTest, WireNamesAreDistinct) {
  std::set<std::string_view> names;
  for (auto method : allAgentRuntimeMethods()) names.insert(wireName(method));
  EXPECT_EQ(names.size(), allAgentRuntimeMethods().size());
}

TEST(AgentRuntimeMethodTest, TextsThatAreNotExactlyAWireNameGiveNoCase) {
  for (std::string_view text :
       {"", "Thread/start", "THREAD/START", "thread/start ", " thread/start", "thread/start\n", "thread", "thread/",
        "mcpServer/reload", "threadStart", "item/tool/call", "thread/started", "config/mcpserver/reload"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(agentRuntimeMethodFromWireName(text), std::nullopt);
  }
}

}  // namespace
}  // namespace wayfern
