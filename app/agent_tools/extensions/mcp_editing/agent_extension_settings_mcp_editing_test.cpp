// MCP configuration edits against the stand-in's layered configuration through the real bus: the
// snapshot, one batch per change with the snapshot's version, reload and status proof, and a change
// made on a snapshot that another change has outdated.
#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"

namespace wayfern {
namespace {

class AgentExtensionSettingsMcpEditingTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  AgentMcpConfiguration stdioServer(std::string name, std::string command) {
    AgentMcpStdioConfiguration stdio;
    stdio.name = std::move(name);
    stdio.command = std::move(command);
    stdio.arguments = {"--serve"};
    return AgentMcpConfiguration{std::move(stdio)};
  }
  std::string configFile() const { return (home() / "config.toml").string(); }
};

TEST_F(AgentExtensionSettingsMcpEditingTest, ChangesAreVersionedBatchesProvedByTheStatusListAndAStaleSnapshotIsRefused) {
  startWith(R"({"configuration": {"system": {"mcp_servers": {"system-only": {"command": "x"}}},
                                   "user": {"mcp_servers": {"zeta": {"command": "z"}, "Alpha": {"command": "a", "unknown_key": 1}}}},
               "extensions": {}})");
  const auto snapshot = runOnMain(handle_->loadMcpConfiguration()).value();
  EXPECT_EQ(snapshot.userConfigFilePath, configFile());
  EXPECT_EQ(snapshot.expectedVersion, "stand-in-v1");
  ASSERT_EQ(snapshot.servers.size(), 2u) << "only the user layer's servers";
  EXPECT_EQ(snapshot.servers[0].name, "Alpha");
  EXPECT_FALSE(snapshot.servers[0].isEditable()) << "an entry with a key the model does not know is read-only";
  EXPECT_TRUE(snapshot.servers[1].isEditable());

  // Adding: one edit with the snapshot's version, then the reload and the status list prove it.
  const auto added = runOnMain(handle_->addMcpServer(stdioServer("docs", "docs-server"), snapshot));
  ASSERT_TRUE(added) << added.error().code();
  EXPECT_EQ(added->name, "docs");
  EXPECT_EQ(added->version, "stand-in-v2");
  EXPECT_EQ(added->userConfigFilePath, configFile());
  EXPECT_EQ(added->writeStatus, AgentMcpConfigurationMutationReceipt::WriteStatus::effective);
  ASSERT_TRUE(added->serverStatus);
  EXPECT_EQ(added->serverStatus->name, "docs");
  EXPECT_EQ(receivedParams("config/batchWrite").at(0),
            VadedJSONValue(VadedJSONObject{
                {"edits", VadedJSONArray{VadedJSONObject{{"keyPath", "mcp_servers.docs"},
                                                         {"value", stdioServer("docs", "docs-server").configValue()},
                                                         {"mergeStrategy", "replace"}}}},
                {"filePath", configFile()},
                {"expectedVersion", "stand-in-v1"},
                {"reloadUserConfig", false}}));
  EXPECT_EQ(receivedParams("config/mcpServer/reload").size(), 1u);
  EXPECT_EQ(handle_->mcpServers().size(), 3u) << "the handle refreshed after the change";

  // A second change on the same, now stale, snapshot: the runtime refuses it, nothing follows.
  const auto stale = runOnMain(handle_->addMcpServer(stdioServer("notes", "notes-server"), snapshot));
  ASSERT_FALSE(stale);
  ASSERT_EQ(stale.error().kind(), AgentExtensionSettingsFailure::Case::runtime);
  EXPECT_EQ(std::get<AgentRuntimeBusFailure>(stale.error().payload()).kind(), AgentRuntimeBusFailure::Case::serverError);
  EXPECT_EQ(receivedParams("config/mcpServer/reload").size(), 1u);

  // Refused against the snapshot before anything is sent.
  const auto fresh = runOnMain(handle_->loadMcpConfiguration()).value();
  EXPECT_EQ(runOnMain(handle_->addMcpServer(stdioServer("Alpha", "a"), fresh)),
            std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationConflict("Alpha")));
  EXPECT_EQ(runOnMain(handle_->removeMcpServer("Alpha", fresh)),
            std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationUnavailable("Alpha")));
  EXPECT_EQ(runOnMain(handle_->addMcpServer(stdioServer("corvane_talvo_browser", "b"), fresh)).error().kind(),
            AgentExtensionSettingsFailure::Case::mcpConfigurationInvalid);
  EXPECT_EQ(receivedParams("config/batchWrite").size(), 2u);

  // A rename is one batch: the old key removed, then the new one written.
  const auto renamed = runOnMain(handle_->updateMcpServer("docs", stdioServer("docs2", "docs-server"), fresh));
  ASSERT_TRUE(renamed) << renamed.error().code();
  EXPECT_EQ(renamed->name, "docs2");
  const auto renameEdits = *receivedParams("config/batchWrite").at(2).find("edits");
  ASSERT_EQ(renameEdits.ifArray()->size(), 2u);
  EXPECT_EQ((*renameEdits.ifArray())[0], json(R"({"keyPath": "mcp_servers.docs", "value": null, "mergeStrategy": "replace"})"));
  EXPECT_EQ(*(*renameEdits.ifArray())[1].findString("keyPath"), "mcp_servers.docs2");

  // Removing: proved by the server's absence.
  const auto afterRename = runOnMain(handle_->loadMcpConfiguration()).value();
  const auto removed = runOnMain(handle_->removeMcpServer("zeta", afterRename));
  ASSERT_TRUE(removed) << removed.error().code();
  EXPECT_FALSE(removed->serverStatus);
  EXPECT_EQ(removed->version, "stand-in-v4");
}

TEST_F(AgentExtensionSettingsMcpEditingTest, AServerStillListedAfterItsRemovalIsAPostWriteMismatch) {
  startWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}},
               "extensions": {"mcpServers": [)" + testing::mcpServerEntry("docs") + "]}}");
  const auto snapshot = runOnMain(handle_->loadMcpConfiguration()).value();
  const auto removed = runOnMain(handle_->removeMcpServer("docs", snapshot));
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), AgentExtensionSettingsFailure::mcpConfigurationPostWrite(
                                 "docs", AgentMcpConfigurationPostWriteFailure::statusMismatch("stand-in-v2", false, true)));
}

TEST_F(AgentExtensionSettingsMcpEditingTest, AReadWithoutAUserLayerOrWorkspaceIsRefused) {
  startWith(R"({"configuration": {"userLayer": false}, "extensions": {}})");
  EXPECT_EQ(runOnMain(handle_->loadMcpConfiguration()),
            std::unexpected(AgentExtensionSettingsFailure::mcpConfigurationInvalid(
                AgentMcpConfigurationValidationFailure::userLayerUnavailable)));
  handle_ = makeHandle(AgentRuntimeService(bus_), std::nullopt);
  EXPECT_EQ(runOnMain(handle_->loadMcpConfiguration()), std::unexpected(AgentExtensionSettingsFailure::workspaceUnavailable()));
}

}  // namespace
}  // namespace wayfern
