// The MCP configuration section's actions against the real extension settings handle, the bus and the
// stand-in runtime: the editor's sheet, the enabled switch, the delete confirmation, restart and the
// refreshes, with their interaction events.
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"

namespace wayfern {
namespace {

class SettingsMcpConfigurationSectionTest : public testing::ExtensionSettingsHandleFixture {
 protected:
  ~SettingsMcpConfigurationSectionTest() override { section_.reset(); }

  void startSectionWith(std::string_view scenario) {
    startWith(scenario);
    section_ = std::make_shared<SettingsMcpConfigurationSection>(handle_, main_.get_executor());
    section_->addObserver([this] { ++notifications_; });
    runOnMain(section_->shown());
  }

  const AgentMcpConfiguredServer& configured(std::size_t index) const {
    return section_->model()->snapshot().value().servers.at(index);
  }
  std::vector<std::string> interactions() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      if (event.name.starts_with("mcp_") && !event.name.starts_with("mcp_config_save") &&
          !event.name.starts_with("mcp_config_delete")) {
        names.push_back(event.name);
      }
    }
    return names;
  }

  testing::ScopedRecordingClient analytics_;
  std::shared_ptr<SettingsMcpConfigurationSection> section_;
  int notifications_ = 0;
};

TEST_F(SettingsMcpConfigurationSectionTest, TheEditorSheetClosesOnlyAfterAnEffectiveSave) {
  startSectionWith(R"({"configuration": {"user": {}}, "extensions": {}})");
  EXPECT_EQ(section_->content().configured, SettingsMcpConfigurationSectionContent::Configured::emptyLabel);

  section_->add();
  ASSERT_TRUE(section_->draft());
  EXPECT_FALSE(section_->draft()->originalName);
  auto draft = *section_->draft();
  draft.transport = SettingsMcpTransport::stdio;
  draft.name = "docs";
  draft.command = "docs-server";
  draft.arguments = "a\n";  // a trailing line feed: refused, the sheet stays with the edits
  runOnMain(section_->saveFromEditor(draft));
  EXPECT_EQ(section_->draft()->id, draft.id);
  EXPECT_EQ(section_->model()->failureCode(), "mcpConfigurationInvalidArgument");

  draft.arguments = "a";
  runOnMain(section_->saveFromEditor(draft));
  EXPECT_FALSE(section_->draft());
  const auto content = section_->content();
  ASSERT_EQ(content.entries.size(), 1u);
  ASSERT_TRUE(content.entries[0].runtimeServer) << "the runtime reports the new server: one row with its block";
  EXPECT_EQ(content.entries[0].block.transportSummary, "docs-server a");
  EXPECT_TRUE(content.runtimeOnlyServers.empty());

  section_->edit(configured(0));
  EXPECT_EQ(section_->draft()->originalName, "docs");
  section_->dismissEditor();
  EXPECT_FALSE(section_->draft());
  EXPECT_EQ(interactions(), (std::vector<std::string>{"mcp_add_clicked", "mcp_edit_clicked"}));
  EXPECT_GT(notifications_, 0);
}

TEST_F(SettingsMcpConfigurationSectionTest, TheEnabledSwitchSavesAndTheToggleFollowsTheSnapshot) {
  startSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {}})");
  ASSERT_TRUE(section_->content().entries.at(0).block.isEnabled);
  section_->setEnabled(configured(0), false);
  EXPECT_TRUE(section_->content().entries.at(0).block.isEnabled) << "unchanged until the snapshot says so";
  ASSERT_TRUE(runUntil([&] { return !section_->content().entries.at(0).block.isEnabled; }));
  EXPECT_TRUE(section_->content().entries.at(0).runtimeServer) << "its row shows it disabled";
  EXPECT_EQ(
      foundation::writeJson(*receivedParams("config/batchWrite").at(0).find("edits")->ifArray()->at(0).find("value"))
          .value(),
      R"({"args":[],"command":"d","enabled":false,"required":false,"supports_parallel_tool_calls":false})");
  const auto events = analytics_->callsOf<testing::LoggedEvent>();
  const auto toggled = std::ranges::find(events, "mcp_enabled_toggled", &testing::LoggedEvent::name);
  ASSERT_NE(toggled, events.end());
  EXPECT_EQ(*toggled->parameters.at("enabled").ifString(), "false");
  EXPECT_EQ(*toggled->parameters.at("entry_point").ifString(), "server_row");
  EXPECT_NE(std::ranges::find(events, "mcp_config_save_succeeded", &testing::LoggedEvent::name), events.end());
}

TEST_F(SettingsMcpConfigurationSectionTest, DeletionWaitsForConfirmationAndCancellingKeepsTheServer) {
  startSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {}})");
  section_->requestDeletion(configured(0));
  EXPECT_TRUE(section_->isDeletionPresented());
  section_->setDeletionPresented(true);
  EXPECT_TRUE(section_->isDeletionPresented());
  section_->setDeletionPresented(false);  // cancelled
  EXPECT_FALSE(section_->pendingDeletion());
  EXPECT_TRUE(receivedParams("config/batchWrite").empty());

  section_->requestDeletion(configured(0));
  section_->confirmDeletion();
  ASSERT_TRUE(runUntil([&] { return !section_->pendingDeletion(); }));
  EXPECT_TRUE(section_->model()->snapshot()->servers.empty());
  EXPECT_EQ(receivedParams("config/batchWrite").size(), 1u);
  EXPECT_EQ(interactions(),
            (std::vector<std::string>{"mcp_delete_clicked", "mcp_delete_clicked", "mcp_delete_confirmed"}));
}

TEST_F(SettingsMcpConfigurationSectionTest, RestartReloadsTheServersThenTheConfigurationAndRefreshesReadAgain) {
  startSectionWith(R"({"configuration": {"user": {"mcp_servers": {"docs": {"command": "d"}}}}, "extensions": {}})");
  const auto reads = standInReceivedCount(R"("method":"config/read")");
  section_->restart();
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == reads + 1; }));
  EXPECT_EQ(receivedParams("config/mcpServer/reload").size(), 1u);
  ASSERT_TRUE(runUntil([&] { return !section_->model()->isLoading() && !handle_->isReloadingMcp(); }));

  section_->refreshConfiguration();
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"config/read")") == reads + 2; }));
  const auto lists = standInReceivedCount(R"("method":"mcpServerStatus/list")");
  section_->refreshList();
  ASSERT_TRUE(runUntil([&] { return standInReceivedCount(R"("method":"mcpServerStatus/list")") > lists; }));
  ASSERT_TRUE(runUntil([&] { return !section_->model()->isLoading() && !handle_->mcpListLoading(); }));
  EXPECT_EQ(interactions(), (std::vector<std::string>{"mcp_restart_clicked", "mcp_config_refresh_clicked"}));
}

}  // namespace
}  // namespace wayfern
