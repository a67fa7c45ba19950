// What the MCP configuration section shows for each combination of the model's and the handle's
// observed members.
#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section_content.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Configured = SettingsMcpConfigurationSectionContent::Configured;
using StatusKind = AgentMcpStartupStatus::Kind;

AgentMcpServer runtimeServer(std::string name) {
  AgentMcpServer server;
  server.name = std::move(name);
  return server;
}

AgentMcpConfiguredServer configuredStdio(std::string name, std::vector<std::string> arguments = {},
                                         bool enabled = true) {
  AgentMcpStdioConfiguration stdio;
  stdio.name = name;
  stdio.command = "npx";
  stdio.arguments = std::move(arguments);
  stdio.shared.enabled = enabled;
  return {std::move(name), AgentMcpConfiguration{stdio}};
}

AgentMcpConfiguredServer configuredHTTPS(std::string name) {
  AgentMcpHTTPSConfiguration https;
  https.name = name;
  https.url = "https://h.example/mcp?x=1";
  return {std::move(name), AgentMcpConfiguration{https}};
}

SettingsMcpConfigurationSectionSources withServers(std::vector<AgentMcpConfiguredServer> servers) {
  SettingsMcpConfigurationSectionSources sources;
  sources.snapshot = AgentMcpConfigurationSnapshot{"/h/config.toml", "v1", std::move(servers)};
  return sources;
}

std::vector<std::string> runtimeOnlyNames(const SettingsMcpConfigurationSectionContent& content) {
  std::vector<std::string> names;
  for (const auto& server : content.runtimeOnlyServers) names.push_back(server.name);
  return names;
}

TEST(SettingsMcpConfigurationSectionContentTest, ShowsTheEmptyLabelOnlyForAReadEmptyConfigurationWithNothingElse) {
  const auto empty = SettingsMcpConfigurationSectionContent::make(withServers({}));
  EXPECT_EQ(empty.configured, Configured::emptyLabel);
  EXPECT_FALSE(empty.listFailureRow);
  EXPECT_FALSE(empty.configurationFailureRow);
  EXPECT_TRUE(empty.addEnabled);

  auto runtimeServers = withServers({});
  runtimeServers.mcpServers = {runtimeServer("docs"), runtimeServer("files")};
  const auto listed = SettingsMcpConfigurationSectionContent::make(runtimeServers);
  EXPECT_EQ(listed.configured, Configured::entries);
  EXPECT_TRUE(listed.entries.empty());
  EXPECT_EQ(runtimeOnlyNames(listed), (std::vector<std::string>{"docs", "files"}));

  auto listFailed = withServers({});
  listFailed.hasMcpListFailure = true;
  listFailed.mcpListLoading = true;
  const auto failed = SettingsMcpConfigurationSectionContent::make(listFailed);
  EXPECT_EQ(failed.configured, Configured::entries) << "an empty list after a failed read is no empty configuration";
  EXPECT_EQ(failed.listFailureRow, SettingsMcpFailureRow{false}) << "refresh disabled while the list loads";
}

TEST(SettingsMcpConfigurationSectionContentTest, WithoutASnapshotShowsProgressOrNothingAndEveryRuntimeServer) {
  SettingsMcpConfigurationSectionSources sources;
  sources.isLoading = true;
  sources.mcpServers = {runtimeServer("docs")};
  auto content = SettingsMcpConfigurationSectionContent::make(sources);
  EXPECT_EQ(content.configured, Configured::loading);
  EXPECT_FALSE(content.addEnabled) << "nothing read yet";

  // The first read failed.
  sources.isLoading = false;
  sources.failureCode = "serverError.-32603";
  content = SettingsMcpConfigurationSectionContent::make(sources);
  EXPECT_EQ(content.configured, Configured::nothing);
  EXPECT_EQ(runtimeOnlyNames(content), std::vector<std::string>{"docs"});
  EXPECT_EQ(content.configurationFailureRow, SettingsMcpFailureRow{true});
  sources.isMutating = true;
  EXPECT_EQ(SettingsMcpConfigurationSectionContent::make(sources).configurationFailureRow,
            SettingsMcpFailureRow{false});
}

TEST(SettingsMcpConfigurationSectionContentTest, AServerBothKnowIsShownOnceInsideTheRuntimesRow) {
  auto sources = withServers({configuredStdio("docs", {"-y", "pkg"}, false), configuredHTTPS("web")});
  sources.mcpServers = {runtimeServer("docs"), runtimeServer("other")};
  const auto content = SettingsMcpConfigurationSectionContent::make(sources);
  ASSERT_EQ(content.entries.size(), 2u);
  EXPECT_EQ(content.entries[0].runtimeServer, runtimeServer("docs"));
  EXPECT_FALSE(content.entries[0].block.isEnabled) << "the row gets the configuration's flag";
  EXPECT_EQ(content.entries[0].block.transportSummary, "npx -y pkg");
  EXPECT_FALSE(content.entries[1].runtimeServer);
  EXPECT_EQ(content.entries[1].block.transportSummary, "https://h.example/mcp?x=1");
  EXPECT_EQ(runtimeOnlyNames(content), std::vector<std::string>{"other"});
}

TEST(SettingsMcpConfigurationSectionContentTest, SummariesAndEnabledStates) {
  EXPECT_EQ(settingsMcpTransportSummary(*configuredStdio("a").editableConfiguration), "npx");
  EXPECT_EQ(settingsMcpTransportSummary(*configuredStdio("a", {"-y", "pkg"}).editableConfiguration), "npx -y pkg");
  const AgentMcpConfiguredServer unsupported{"odd", std::nullopt};
  EXPECT_TRUE(settingsMcpServerIsEnabled(unsupported));
  EXPECT_FALSE(settingsMcpServerIsEnabled(configuredStdio("a", {}, false)));

  auto sources = withServers({unsupported});
  sources.mcpServers = {runtimeServer("odd")};
  const auto content = SettingsMcpConfigurationSectionContent::make(sources);
  ASSERT_EQ(content.entries.size(), 1u);
  EXPECT_FALSE(content.entries[0].block.transportSummary) << "no toggle, no Edit, no Delete";
  EXPECT_TRUE(content.entries[0].block.isEnabled);
}

TEST(SettingsMcpConfigurationSectionContentTest, StatusTextOfAConfiguredServerTheRuntimeDoesNotReport) {
  const AgentMcpConfiguredServer unsupported{"odd", std::nullopt};
  const struct {
    AgentMcpConfiguredServer server;
    std::optional<StatusKind> status;
    std::string_view key;
  } cases[] = {
      {configuredStdio("a", {}, false), StatusKind::ready, "settings.extensions.mcp.disabled"},
      {configuredStdio("a", {}, false), StatusKind::failed, "settings.extensions.mcp.disabled"},
      {configuredStdio("a"), StatusKind::starting, "settings.extensions.mcp.starting"},
      {configuredStdio("a"), StatusKind::failed, "settings.extensions.mcp.failed"},
      {configuredStdio("a"), StatusKind::cancelled, "settings.extensions.mcp.cancelled"},
      {configuredStdio("a"), StatusKind::ready, "settings.extensions.mcp.unknown"},
      {configuredStdio("a"), StatusKind::unknown, "settings.extensions.mcp.unknown"},
      {configuredStdio("a"), std::nullopt, "settings.extensions.mcp.unknown"},
      {unsupported, StatusKind::failed, "settings.extensions.mcp.failed"},
  };
  for (const auto& c : cases) {
    std::map<std::string, AgentMcpStartupStatus> statuses;
    if (c.status) statuses[c.server.name] = {*c.status, "later"};
    EXPECT_EQ(settingsMcpConfiguredServerStatusKey(c.server, statuses), c.key) << c.server.name;
  }
  auto sources = withServers({configuredStdio("a")});
  sources.mcpStartupStatuses["a"] = {StatusKind::starting, ""};
  EXPECT_EQ(SettingsMcpConfigurationSectionContent::make(sources).entries.at(0).statusTextKey,
            "settings.extensions.mcp.starting");
}

TEST(SettingsMcpConfigurationSectionContentTest, HeaderButtonsWaitForReloadsAndWrites) {
  const struct {
    bool hasSnapshot, isReloadingMcp, isMutating, restartEnabled, addEnabled;
  } cases[] = {
      {true, false, false, true, true},
      {false, false, false, true, false},
      {true, true, false, false, true},
      {true, false, true, false, false},
  };
  for (const auto& c : cases) {
    auto sources = c.hasSnapshot ? withServers({configuredStdio("a")}) : SettingsMcpConfigurationSectionSources{};
    sources.isReloadingMcp = c.isReloadingMcp;
    sources.isMutating = c.isMutating;
    const auto content = SettingsMcpConfigurationSectionContent::make(sources);
    EXPECT_EQ(content.restartEnabled, c.restartEnabled);
    EXPECT_EQ(content.addEnabled, c.addEnabled);
    if (c.hasSnapshot) {
      EXPECT_EQ(content.entries.at(0).block.isDisabled, c.isMutating);
    }
  }
}

}  // namespace
}  // namespace wayfern
