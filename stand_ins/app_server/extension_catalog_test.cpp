#include "stand_ins/app_server/extension_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/app_server/layered_config.hpp"
#include "stand_ins/app_server/scenario.hpp"
#include "stand_ins/app_server/stand_in_process_fixture.hpp"

namespace stand_in {
namespace {

using foundation::Json;

Json catalogJson(std::string_view text) { return foundation::readJson(text).value(); }

ExtensionCatalog catalogOf(std::string_view extensions, LayeredConfig* userConfiguration = nullptr) {
  auto scenario = parseScenarioText(std::string(R"({"extensions": )") + std::string(extensions) + "}");
  EXPECT_TRUE(scenario.has_value()) << (scenario ? "" : scenario.error().description);
  return ExtensionCatalog(*scenario.value().extensions, userConfiguration);
}

// A user configuration starting from `user`, kept in `storage` when given.
LayeredConfig userConfigurationOf(std::string_view user, std::optional<std::filesystem::path> storage = std::nullopt) {
  LayeredConfigBehaviour behaviour;
  behaviour.user = catalogJson(user);
  return LayeredConfig(std::move(behaviour), "/h/.vaded/config.toml", std::move(storage),
                       [](std::string_view problem) { ADD_FAILURE() << problem; });
}

// The "enabled" of every skill "skills/list" answers, in order.
std::vector<bool> listedSkillStates(ExtensionCatalog& catalog) {
  const auto listed = catalog.answer(Json(2), "skills/list", catalogJson(R"({"cwds": ["/h"]})")).at(0);
  std::vector<bool> states;
  for (const Json& skill : *(*listed.find("result")->find("data")->ifArray())[0].find("skills")->ifArray()) {
    states.push_back(*skill.find("enabled")->ifBool());
  }
  return states;
}

TEST(ExtensionCatalogTest, StatusPagesFollowTheirCursorsAndTheReloadAddsTheConfiguredServers) {
  auto configuration = userConfigurationOf(R"({"mcp_servers": {"c": {}, "d": {}}})");
  auto catalog = catalogOf(R"({"pageSize": 2, "mcpServers": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})", &configuration);
  const auto page = [&](std::string_view params) {
    return catalog.answer(Json(1), "mcpServerStatus/list", catalogJson(params)).at(0);
  };
  const auto first = page(R"({"limit": 100, "cursor": null})");
  EXPECT_EQ(first.find("result")->find("data")->ifArray()->size(), 2u);
  EXPECT_EQ(*first.find("result")->findString("nextCursor"), "2");
  const auto last = page(R"({"limit": 100, "cursor": "2"})");
  ASSERT_EQ(last.find("result")->find("data")->ifArray()->size(), 2u) << "c once, and the configured d";
  EXPECT_EQ(*(*last.find("result")->find("data")->ifArray())[1].findString("name"), "d");
  EXPECT_TRUE(last.find("result")->find("nextCursor")->isNull());
  EXPECT_TRUE(page(R"({"limit": 100, "cursor": "x"})").find("error"));
  EXPECT_TRUE(page(R"({"limit": 100, "cursor": "9"})").find("error"));
}

TEST(ExtensionCatalogTest, ASkillWriteKeepsTheStateTheScenarioForces) {
  auto catalog = catalogOf(R"({"skills": [{"path": "/h/a", "enabled": true}, {"path": "/h/b", "enabled": true}],
                               "effectiveEnabled": {"/h/b": true}})");
  const auto write = [&](std::string_view params) {
    return catalog.answer(Json(1), "skills/config/write", catalogJson(params)).at(0);
  };
  EXPECT_EQ(*write(R"({"path": "/h/a", "name": null, "enabled": false})").find("result"), catalogJson(R"({"effectiveEnabled": false})"));
  EXPECT_EQ(*write(R"({"path": "/h/b", "name": null, "enabled": false})").find("result"), catalogJson(R"({"effectiveEnabled": true})"));
  EXPECT_TRUE(write(R"({"path": "/h/c", "name": null, "enabled": false})").find("error"));
  const auto listed = catalog.answer(Json(2), "skills/list", catalogJson(R"({"cwds": ["/h"]})")).at(0);
  const auto& skills = *(*listed.find("result")->find("data")->ifArray())[0].find("skills");
  EXPECT_EQ(*(*skills.ifArray())[0].find("enabled"), Json(false));
}

TEST(ExtensionCatalogTest, SkillSwitchesOutliveTheCatalogInTheUserConfigurationFile) {
  constexpr std::string_view skills = R"({"skills": [{"path": "/h/a", "enabled": true}, {"path": "/h/b", "enabled": true},
                                                     {"path": "/h/c", "enabled": false}],
                                          "effectiveEnabled": {"/h/b": true}})";
  const auto write = [](ExtensionCatalog& catalog, std::string_view path, bool enabled) {
    return catalog.answer(Json(1), "skills/config/write",
                          catalogJson(std::string(R"({"path": ")") + std::string(path) + R"(", "enabled": )" +
                                      (enabled ? "true" : "false") + "}")).at(0);
  };
  foundation::testing::TemporaryDirectory directory;
  const auto storage = directory.path() / kStoredUserConfigFileName;
  {
    auto configuration = userConfigurationOf(R"({"model": "m"})", storage);
    auto catalog = catalogOf(skills, &configuration);
    for (const char* path : {"/h/a", "/h/b", "/h/a"}) EXPECT_TRUE(write(catalog, path, false).find("result")) << path;
    EXPECT_TRUE(write(catalog, "/h/x", true).find("error"));
  }

  auto configuration = userConfigurationOf("{}", storage);
  const Json* user = configuration.shownUserLayer();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(*user, catalogJson(R"({"model": "m", "skills": {"config": [{"enabled": false, "path": "/h/b"},
                                                                       {"enabled": false, "path": "/h/a"}]}})"))
      << "what was asked is kept once per path, the refused path not at all";
  auto catalog = catalogOf(skills, &configuration);
  EXPECT_EQ(listedSkillStates(catalog), (std::vector<bool>{false, true, false})) << "b stays forced";

  // A switch the application writes into the configuration itself shows at the next list.
  configuration.answer(Json(3), "config/batchWrite", catalogJson(R"({"edits": [{"keyPath": "skills.config", "mergeStrategy": "replace",
      "value": [{"path": "/h/a", "enabled": true}, {"path": "/h/c", "enabled": true}, {"path": "/h/b", "enabled": false}]}]})"));
  EXPECT_EQ(listedSkillStates(catalog), (std::vector<bool>{true, true, true}));
}

TEST(ExtensionCatalogTest, AScenarioOfAnotherShapeIsRefused) {
  for (const char* extensions : {R"({"skills": [{"name": "no path"}]})", R"({"pageSize": 0})", R"({"effectiveEnabled": {"/a": 1}})",
                                 R"({"resources": [{"server": "s", "uri": "u"}]})", R"({"typo": 1})"}) {
    EXPECT_FALSE(parseScenarioText(std::string(R"({"extensions": )") + extensions + "}").has_value()) << extensions;
  }
}

TEST(ExtensionCatalogTest, AMarketplaceAddedFromALocalFolderListsItsPluginWhoseSkillsJoinOnceInstalled) {
  foundation::testing::TemporaryDirectory directory;
  const std::string root = (directory.path() / "plugin").string();
  foundation::testing::writeTestFile(root + "/.agents/plugins/marketplace.json",
                                     R"({"name": "local-tools", "plugins": [{"name": "tools", "source": "./"}]})");
  foundation::testing::writeTestFile(root + "/.vaded-plugin/plugin.json", R"({"name": "tools", "version": "1.2"})");
  foundation::testing::writeTestFile(root + "/skills/writing/SKILL.md", "guidance");
  auto catalog = catalogOf(R"({"skills": []})");
  const auto result = [&](std::string_view method, const Json& params) {
    return *catalog.answer(Json(1), method, params).at(0).find("result");
  };
  const auto listedPlugin = [&] {
    return (*(*result("plugin/list", Json(foundation::JsonObject{})).find("marketplaces")->ifArray())[0]
                 .find("plugins")->ifArray())[0];
  };

  EXPECT_EQ(*result("plugin/list", Json(foundation::JsonObject{})).find("marketplaces"), Json(foundation::JsonArray{}));
  EXPECT_EQ(*result("marketplace/add", catalogJson(R"({"source": ")" + root + R"(/"})")).findString("marketplaceName"),
            "local-tools");
  EXPECT_EQ(*listedPlugin().findString("id"), "tools@local-tools");
  EXPECT_EQ(*listedPlugin().find("installed"), Json(false));
  EXPECT_EQ(*listedPlugin().find("source")->findString("path"), root);
  EXPECT_EQ(*listedPlugin().findString("localVersion"), "1.2");
  EXPECT_TRUE(listedSkillStates(catalog).empty());

  const std::string marketplacePath = root + "/.agents/plugins/marketplace.json";
  EXPECT_TRUE(catalog.answer(Json(1), "plugin/install", catalogJson(R"({"pluginName": "other", "marketplacePath": ")" +
                                                                     marketplacePath + R"("})"))
                  .at(0)
                  .find("error"));
  EXPECT_EQ(*result("plugin/install", catalogJson(R"({"pluginName": "tools", "marketplacePath": ")" + marketplacePath +
                                                  R"("})"))
                 .findString("authPolicy"),
            "ON_USE");
  EXPECT_EQ(*listedPlugin().find("installed"), Json(true));
  const auto listed = result("skills/list", catalogJson(R"({"cwds": ["/h"]})"));
  const Json& skill = (*(*listed.find("data")->ifArray())[0].find("skills")->ifArray()).at(0);
  EXPECT_EQ(*skill.findString("name"), "tools:writing");
  EXPECT_EQ(*skill.findString("path"), "/stand-in/plugins/cache/local-tools/tools/1.2/skills/writing/SKILL.md");

  result("marketplace/remove", catalogJson(R"({"marketplaceName": "local-tools"})"));
  EXPECT_TRUE(listedSkillStates(catalog).empty());
}

TEST(ExtensionCatalogTest, BesideAScriptedSetupALocalFolderMarketplaceIsAddedListedInstalledFromAndRemoved) {
  foundation::testing::TemporaryDirectory directory;
  const std::string root = (directory.path() / "plugin").string();
  foundation::testing::writeTestFile(root + "/.agents/plugins/marketplace.json",
                                     R"({"name": "local-tools", "plugins": [{"name": "tools", "source": "./"}]})");
  foundation::testing::writeTestFile(root + "/.vaded-plugin/plugin.json", R"({"name": "tools", "version": "1.2"})");
  auto catalog = catalogOf(R"({"plugins": {"marketplaces": [{"name": "remote-m", "plugins": []}]}})");
  const auto answer = [&](std::string_view method, const std::string& params) {
    return catalog.answer(Json(1), method, catalogJson(params)).at(0);
  };
  const auto listedNames = [&] {
    std::vector<std::string> names;
    const Json listed = answer("plugin/list", "{}");
    for (const Json& marketplace : *listed.find("result")->find("marketplaces")->ifArray()) {
      names.push_back(*marketplace.findString("name"));
    }
    return names;
  };

  EXPECT_EQ(
      *answer("marketplace/add", R"({"source": ")" + root + R"("})").find("result")->findString("marketplaceName"),
      "local-tools");
  EXPECT_EQ(*answer("marketplace/add", R"({"source": "https://git.example.test/more.git"})")
                 .find("result")
                 ->findString("marketplaceName"),
            "more.git")
      << "any other source is still a scripted remote one";
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"remote-m", "more.git", "local-tools"}));
  EXPECT_TRUE(answer("plugin/install", R"({"pluginName": "tools", "marketplacePath": ")" + root +
                                           R"(/.agents/plugins/marketplace.json"})")
                  .find("result"));
  EXPECT_TRUE(answer("plugin/install", R"({"pluginName": "nothing", "marketplacePath": "/nowhere"})").find("error"));
  EXPECT_TRUE(answer("marketplace/remove", R"({"marketplaceName": "local-tools"})").find("result"));
  EXPECT_TRUE(answer("marketplace/remove", R"({"marketplaceName": "more.git"})").find("result"));
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"remote-m"}));
}

TEST(ExtensionCatalogTest, TheShippedPluginsScenarioListsItsMarketplacesAndReadsItsPlugins) {
  const auto scenario = parseScenarioText(stand_in::testing::shippedScenario("plugins"));
  ASSERT_TRUE(scenario.has_value()) << scenario.error().description;
  ExtensionCatalog catalog(*scenario.value().extensions, nullptr);
  const Json listed = catalog.answer(Json(1), "plugin/list", Json(foundation::JsonObject{})).at(0);
  std::vector<std::string> names;
  for (const Json& marketplace : *listed.find("result")->find("marketplaces")->ifArray()) {
    names.push_back(*marketplace.findString("name"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"team-tools", "community"}));
  const Json read =
      catalog
          .answer(Json(2), "plugin/read",
                  catalogJson(R"({"pluginName": "release-helper", "marketplacePath": "/srv/marketplaces/team-tools"})"))
          .at(0);
  EXPECT_EQ(read.find("result")->find("plugin")->find("mcpServers")->ifArray()->size(), 1u);
}

}  // namespace
}  // namespace stand_in
