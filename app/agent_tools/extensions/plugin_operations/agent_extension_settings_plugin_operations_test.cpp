// The plugin and marketplace operations against the stand-in through the real bus: each request's
// exact params as the runtime received them, preconditions that send nothing, and answer checks.
#include <gtest/gtest.h>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

using PluginOperationsTest = testing::ExtensionSettingsHandleFixture;

constexpr const char* kSummary = R"({"id": "%ID%", "name": "%NAME%", "installed": false, "enabled": true,
    "installPolicy": "AVAILABLE", "authPolicy": "ON_USE", "source": {"type": "remote"}})";

std::string summaryJSON(std::string id, std::string name) {
  std::string text = kSummary;
  text.replace(text.find("%ID%"), 4, id);
  text.replace(text.find("%NAME%"), 6, name);
  return text;
}

TEST_F(PluginOperationsTest, EveryRequestGoesOutWithItsExactParams) {
  startWith(R"({"extensions": {"pluginAnswers": {
      "plugin/list": {"marketplaces": [{"name": "local-m", "path": "/srv/local-m", "plugins": [)" + summaryJSON("p1", "one") + R"(]},
                                       {"name": "remote-m", "plugins": [)" + summaryJSON("p2", "two") + R"(]}]},
      "plugin/read": {"plugin": {"skills": [], "mcpServers": [], "apps": [], "hooks": [], "summary": )" + summaryJSON("p1", "one") + R"(}},
      "plugin/install": {"appsNeedingAuth": [], "authPolicy": "ON_USE"},
      "marketplace/upgrade": {"selectedMarketplaces": ["a", "b"], "upgradedRoots": [],
                              "errors": [{"marketplaceName": "a", "message": "offline"}, {"marketplaceName": "b", "message": "gone"}]}}}})");
  const auto catalog = runOnMain(handle_->loadPluginCatalog(true));
  ASSERT_TRUE(catalog) << catalog.error().code();
  ASSERT_EQ(catalog->marketplaces.size(), 2u);
  const auto local = catalog->marketplaces[0].plugins.at(0);
  const auto remote = catalog->marketplaces[1].plugins.at(0);

  ASSERT_TRUE(runOnMain(handle_->readPlugin(local)));
  ASSERT_TRUE(runOnMain(handle_->installPlugin(remote)));
  ASSERT_TRUE(runOnMain(handle_->installPlugin(remote)));
  ASSERT_TRUE(runOnMain(handle_->uninstallPlugin(remote)));
  ASSERT_TRUE(runOnMain(handle_->addMarketplace("https://example.test/m.git", std::nullopt, {})));
  ASSERT_TRUE(runOnMain(handle_->addMarketplace("/srv/new-m", "", {"a", "b"})));
  const auto upgraded = runOnMain(handle_->upgradeMarketplaces());
  ASSERT_TRUE(upgraded) << "per-marketplace errors are results, not failures";
  EXPECT_EQ(upgraded->errors.size(), 2u);
  ASSERT_TRUE(runOnMain(handle_->removeMarketplace(catalog->marketplaces[0])));

  EXPECT_EQ(receivedParams("plugin/list"), std::vector{VadedJSONValue(VadedJSONObject{
                                               {"cwds", VadedJSONArray{home().string()}},
                                               {"forceRefetch", true},
                                               {"marketplaceKinds", nullptr}})});
  EXPECT_EQ(receivedParams("plugin/read"),
            std::vector{json(R"({"pluginName": "one", "marketplacePath": "/srv/local-m", "remoteMarketplaceName": null})")});
  const auto installs = receivedParams("plugin/install");
  ASSERT_EQ(installs.size(), 2u);
  std::vector<std::string> attempts;
  for (auto install : installs) {
    const auto attempt = *install.findString("installAttemptId");
    EXPECT_EQ(attempt, foundation::Uuid::parse(attempt).value().text()) << "an upper-case UUID";
    attempts.push_back(attempt);
    install.ifObject()->erase("installAttemptId");
    EXPECT_EQ(install, json(R"({"pluginName": "two", "marketplacePath": null, "remoteMarketplaceName": "remote-m"})"));
  }
  EXPECT_NE(attempts[0], attempts[1]);
  EXPECT_EQ(receivedParams("plugin/uninstall"), std::vector{json(R"({"pluginId": "p2"})")});
  EXPECT_EQ(receivedParams("marketplace/add"),
            (std::vector{json(R"({"source": "https://example.test/m.git", "refName": null, "sparsePaths": null})"),
                         json(R"({"source": "/srv/new-m", "refName": "", "sparsePaths": ["a", "b"]})")}));
  EXPECT_EQ(receivedParams("marketplace/upgrade"), std::vector{json(R"({"marketplaceName": null})")});
  EXPECT_EQ(receivedParams("marketplace/remove"), std::vector{json(R"({"marketplaceName": "local-m"})")});

  // Preconditions refuse before anything is sent.
  auto nameless = remote;
  nameless.pluginID.clear();
  const auto refused = runOnMain(handle_->uninstallPlugin(nameless));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), "invalidPayload");
  EXPECT_EQ(runOnMain(handle_->addMarketplace("", std::nullopt, {})).error().code(), "invalidPayload");
  EXPECT_EQ(receivedParams("plugin/uninstall").size(), 1u);
  EXPECT_EQ(receivedParams("marketplace/add").size(), 2u);
}

TEST_F(PluginOperationsTest, AnswersOfAnotherShapeAreRefusedWithTheirOperation) {
  startWith(R"({"extensions": {}, "rules": [
      {"on": "request", "method": "marketplace/remove", "do": [{"op": "respond", "result": {"marketplaceName": "LOCAL-M"}}]},
      {"on": "request", "method": "marketplace/add", "do": [{"op": "respond", "result": {"alreadyAdded": true, "installedRoot": "rel/m", "marketplaceName": "m"}}]},
      {"on": "request", "method": "plugin/uninstall", "do": [{"op": "respond", "result": null}]}]})");
  AgentPluginMarketplace marketplace;
  marketplace.name = "local-m";
  EXPECT_EQ(runOnMain(handle_->removeMarketplace(marketplace)),
            std::unexpected(AgentExtensionSettingsFailure::responseInvalid("marketplaceRemove")));
  EXPECT_EQ(runOnMain(handle_->addMarketplace("/srv/m", std::nullopt, {})),
            std::unexpected(AgentExtensionSettingsFailure::responseInvalid("marketplaceAdd")));
  AgentPluginSummary plugin;
  plugin.pluginID = "p1";
  EXPECT_EQ(runOnMain(handle_->uninstallPlugin(plugin)),
            std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginUninstall")));
  // Without a workspace the catalog is not asked for.
  handle_ = makeHandle(AgentRuntimeService(bus_), std::nullopt);
  EXPECT_EQ(runOnMain(handle_->loadPluginCatalog(false)), std::unexpected(AgentExtensionSettingsFailure::workspaceUnavailable()));
  EXPECT_TRUE(receivedParams("plugin/list").empty());
}

}  // namespace
}  // namespace wayfern
