#include "app/agent_tools/extensions/plugins/agent_plugin_response_parsing.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/parsed_json.hpp"

namespace wayfern {
namespace {

using testing::parsedJson;

// A valid summary with the members of `overrides` put over it; a null override removes the member.
VadedJSONValue pluginSummaryJSON(std::string_view overrides = "{}") {
  auto summary = *parsedJson(R"({"id": "p1", "name": "one", "installed": false, "enabled": true,
      "installPolicy": "AVAILABLE", "authPolicy": "ON_USE", "source": {"type": "remote"}})")
                      .ifObject();
  const auto changes = parsedJson(overrides);
  for (const auto& [key, value] : *changes.ifObject()) {
    if (value.isNull()) {
      summary.erase(key);
    } else {
      summary.insert_or_assign(key, value);
    }
  }
  return summary;
}

VadedJSONValue listAnswer(VadedJSONArray plugins, std::string_view marketplaceMembers = "") {
  auto marketplace = *parsedJson(std::string(R"({"name": "m")") + std::string(marketplaceMembers) + "}").ifObject();
  marketplace.emplace("plugins", std::move(plugins));
  return VadedJSONObject{{"marketplaces", VadedJSONArray{std::move(marketplace)}}};
}

TEST(PluginListResponseTest, EveryMalformedShapeIsRefusedAsPluginList) {
  const auto refused = std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginList"));
  const std::pair<std::string, VadedJSONValue> invalid[] = {
      {"not an object", parsedJson("[]")},
      {"empty answer", parsedJson("{}")},
      {"marketplaces null", parsedJson(R"({"marketplaces": null})")},
      {"load errors null", parsedJson(R"({"marketplaces": [], "marketplaceLoadErrors": null})")},
      {"load error without message", parsedJson(R"({"marketplaces": [], "marketplaceLoadErrors": [{"marketplacePath": "/x"}]})")},
      {"load error empty object", parsedJson(R"({"marketplaces": [], "marketplaceLoadErrors": [{}]})")},
      {"featured twice", parsedJson(R"({"marketplaces": [], "featuredPluginIds": ["a", "a"]})")},
      {"featured not texts", parsedJson(R"({"marketplaces": [], "featuredPluginIds": [1]})")},
      {"same marketplace twice",
       parsedJson(R"({"marketplaces": [{"name": "m", "plugins": []}, {"name": "m", "plugins": []}]})")},
      {"empty marketplace name", parsedJson(R"({"marketplaces": [{"name": "", "plugins": []}]})")},
      {"relative marketplace path", listAnswer({}, R"(, "path": "rel/m")")},
      {"marketplace interface a text", listAnswer({}, R"(, "interface": "x")")},
      {"same plugin twice", listAnswer({pluginSummaryJSON(), pluginSummaryJSON()})},
      {"empty summary", listAnswer({parsedJson("{}")})},
      {"empty id", listAnswer({pluginSummaryJSON(R"({"id": ""})")})},
      {"installed a number", listAnswer({pluginSummaryJSON(R"({"installed": 0})")})},
      {"no source", listAnswer({pluginSummaryJSON(R"({"source": null})")})},
      {"empty source", listAnswer({pluginSummaryJSON(R"({"source": {}})")})},
      {"git without url", listAnswer({pluginSummaryJSON(R"({"source": {"type": "git"}})")})},
      {"local without path", listAnswer({pluginSummaryJSON(R"({"source": {"type": "local"}})")})},
      {"auth policy other", listAnswer({pluginSummaryJSON(R"({"authPolicy": "NEVER"})")})},
      {"interface without capabilities", listAnswer({pluginSummaryJSON(R"({"interface": {"displayName": "One"}})")})},
      {"interface a list", listAnswer({pluginSummaryJSON(R"({"interface": []})")})},
      {"remote plugin id a number", listAnswer({pluginSummaryJSON(R"({"remotePluginId": 2})")})},
      {"installed at a number", listAnswer({pluginSummaryJSON(R"({"installedAt": 1.5})")})},
      {"disabled reason upper case", listAnswer({pluginSummaryJSON(R"({"disabledReason": "DISABLED_BY_ADMIN"})")})},
      {"keywords not texts", listAnswer({pluginSummaryJSON(R"({"keywords": [1]})")})},
      {"plan types a text", listAnswer({pluginSummaryJSON(R"({"eligiblePlanTypes": "pro"})")})},
      {"interstitial a text", listAnswer({pluginSummaryJSON(R"({"mustShowInstallationInterstitial": "yes"})")})},
  };
  for (const auto& [name, answer] : invalid) EXPECT_EQ(parsePluginListResponse(answer), refused) << name;
}

TEST(PluginListResponseTest, LenientAndDefaultedValuesNeverRefuse) {
  const auto catalog = parsePluginListResponse(listAnswer(
      {pluginSummaryJSON(R"({"availability": 1, "version": 2, "localVersion": "1.0", "remotePluginId": null,
          "installedAt": 1700000000, "installPolicySource": "SOMEWHERE", "disabledReason": "plan_not_eligible",
          "eligiblePlanTypes": [], "keywords": null,
          "source": {"type": "git", "url": "https://g.example/r.git", "refName": 3},
          "interface": {"capabilities": ["Read"], "displayName": 5, "logoUrl": "https://i.example/l.png", "websiteUrl": "x"}})")},
      R"(, "path": null, "interface": {"displayName": 7})"));
  ASSERT_TRUE(catalog) << catalog.error().code();
  ASSERT_EQ(catalog->marketplaces.size(), 1u);
  const auto& marketplace = catalog->marketplaces[0];
  EXPECT_EQ(marketplace.path, std::nullopt);
  EXPECT_EQ(marketplace.displayName, std::nullopt);
  const auto& plugin = marketplace.plugins.at(0);
  EXPECT_EQ(plugin.availability.kind, AgentPluginAvailability::Kind::available);
  EXPECT_EQ(plugin.version, std::nullopt);
  EXPECT_EQ(plugin.localVersion, "1.0");
  EXPECT_EQ(plugin.installedAtUnixSeconds, 1700000000);
  EXPECT_EQ(plugin.installPolicySource, (AgentPluginInstallPolicySource{AgentPluginInstallPolicySource::Kind::unknown, "SOMEWHERE"}));
  EXPECT_EQ(plugin.disabledReason, AgentPluginDisabledReason::planNotEligible);
  EXPECT_EQ(plugin.eligiblePlanTypes, std::vector<std::string>{});
  EXPECT_EQ(plugin.source, (AgentPluginSource{AgentPluginSource::Git{"https://g.example/r.git", std::nullopt, std::nullopt}}));
  EXPECT_EQ(plugin.capabilities, std::vector<std::string>{"Read"});
  EXPECT_EQ(plugin.displayName, std::nullopt);
  EXPECT_EQ(plugin.icon.lightURL, "https://i.example/l.png");
  EXPECT_EQ(plugin.websiteURL, "x");
  EXPECT_EQ(plugin.marketplaceName, "m");
  EXPECT_EQ(plugin.authenticationPolicy, AgentPluginAuthenticationPolicy::onUse);
  EXPECT_EQ(plugin.installBlockReason().reason->code(), "pluginPlanNotEligible");
}

TEST(PluginListResponseTest, MarketplacesAndPluginsAreOrderedByCodePointsAndMayShareAnID) {
  const auto catalog = parsePluginListResponse(parsedJson(R"({
      "marketplaces": [
        {"name": "beta", "plugins": []},
        {"name": "Alpha", "path": "/srv/alpha", "plugins": [
          {"id": "x", "name": "zed", "installed": false, "enabled": false, "installPolicy": "AVAILABLE",
           "authPolicy": "ON_INSTALL", "source": {"type": "local", "path": "/srv/alpha/x"}},
          {"id": "y", "name": "Beta", "installed": false, "enabled": false, "installPolicy": "AVAILABLE",
           "authPolicy": "ON_INSTALL", "source": {"type": "ftp"}, "interface": {"capabilities": [], "displayName": "alpha"}},
          {"id": "z", "name": "Alpha", "installed": false, "enabled": false, "installPolicy": "AVAILABLE",
           "authPolicy": "ON_INSTALL", "source": {"type": "npm", "package": "pkg"}}]},
        {"name": "alpha", "plugins": [
          {"id": "x", "name": "zed", "installed": true, "enabled": false, "installPolicy": "AVAILABLE",
           "authPolicy": "ON_INSTALL", "source": {"type": "remote"}}]}],
      "marketplaceLoadErrors": [{"marketplacePath": "", "message": ""}],
      "featuredPluginIds": ["unknown-id"]})"));
  ASSERT_TRUE(catalog);
  std::vector<std::string> names;
  for (const auto& marketplace : catalog->marketplaces) names.push_back(marketplace.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
  std::vector<std::string> titles;
  for (const auto& plugin : catalog->marketplaces[0].plugins) titles.push_back(plugin.displayTitle());
  EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "zed"}));
  EXPECT_EQ(catalog->marketplaces[0].plugins[0].marketplacePath, "/srv/alpha");
  EXPECT_EQ(catalog->marketplaces[0].plugins[1].source, (AgentPluginSource{AgentPluginSource::Unknown{"ftp"}}));
  EXPECT_EQ(catalog->loadErrors, (std::vector<AgentPluginMarketplaceLoadError>{{"", ""}}));
  EXPECT_EQ(catalog->featuredPluginIDs, std::vector<std::string>{"unknown-id"});
  const auto empty = parsePluginListResponse(parsedJson(R"({"marketplaces": [], "featuredPluginIds": null})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, AgentPluginCatalog{});
}

TEST(PluginReadResponseTest, TheDetailIsOfTheRequestedPluginOrRefused) {
  AgentPluginSummary requested;
  requested.pluginID = "p1";
  requested.marketplaceName = "m";
  requested.marketplacePath = "/srv/m";
  const auto answer = [](std::string_view pluginOverrides, std::string_view summaryOverrides = "{}") {
    auto plugin = *parsedJson(R"({"skills": [{"name": "draft"}, {"name": "draft"}], "mcpServers": ["docs"],
        "apps": [{"id": "a1", "name": "Mail", "installUrl": 4}], "hooks": [{"key": "pre"}]})")
                       .ifObject();
    const auto changes = parsedJson(pluginOverrides);
    for (const auto& [key, value] : *changes.ifObject()) plugin.insert_or_assign(key, value);
    plugin.insert_or_assign("summary", pluginSummaryJSON(summaryOverrides));
    return VadedJSONValue(VadedJSONObject{{"plugin", std::move(plugin)}});
  };
  const auto detail = parsePluginReadResponse(answer("{}"), requested);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->summary.marketplacePath, "/srv/m");
  EXPECT_EQ(detail->skillNames, (std::vector<std::string>{"draft", "draft"}));
  EXPECT_EQ(detail->mcpServerNames, std::vector<std::string>{"docs"});
  EXPECT_EQ(detail->apps, (std::vector<AgentPluginAppDependency>{{"a1", "Mail", std::nullopt}}));
  EXPECT_EQ(detail->hookNames, std::vector<std::string>{"pre"});
  const auto refused = std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginRead"));
  const std::pair<const char*, VadedJSONValue> invalid[] = {
      {"another plugin", answer("{}", R"({"id": "p2"})")},
      {"summary auth policy", answer("{}", R"({"authPolicy": "LATER"})")},
      {"skill without name", answer(R"({"skills": [{"title": "x"}]})")},
      {"skill with empty name", answer(R"({"skills": [{"name": ""}]})")},
      {"no hooks", answer(R"({"hooks": null})")},
      {"hook without key", answer(R"({"hooks": [{"name": "pre"}]})")},
      {"servers not texts", answer(R"({"mcpServers": [{}]})")},
      {"apps twice", answer(R"({"apps": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})")},
      {"app without name", answer(R"({"apps": [{"id": "a"}]})")},
      {"no plugin", parsedJson(R"({"summary": {}})")},
      {"empty plugin", parsedJson(R"({"plugin": {}})")},
  };
  for (const auto& [name, value] : invalid) EXPECT_EQ(parsePluginReadResponse(value, requested), refused) << name;
}

TEST(PluginInstallAndUpgradeResponseTest, AnswersParseOrAreRefusedWithTheirOperation) {
  EXPECT_EQ(parsePluginInstallResponse(parsedJson(R"({"appsNeedingAuth": [], "authPolicy": "ON_USE"})")),
            (AgentPluginInstallResult{{}, AgentPluginAuthenticationPolicy::onUse}));
  EXPECT_EQ(parsePluginInstallResponse(
                parsedJson(R"({"appsNeedingAuth": [{"id": "a", "name": "A", "installUrl": "https://a"}], "authPolicy": "ON_INSTALL"})")),
            (AgentPluginInstallResult{{{"a", "A", "https://a"}}, AgentPluginAuthenticationPolicy::onInstall}));
  for (const auto* answer : {R"({"appsNeedingAuth": [], "authPolicy": "on_use"})", R"({"authPolicy": "ON_USE"})",
                             R"({"appsNeedingAuth": [{}], "authPolicy": "ON_USE"})", "{}"}) {
    EXPECT_EQ(parsePluginInstallResponse(parsedJson(answer)),
              std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginInstall")))
        << answer;
  }
  EXPECT_EQ(parseMarketplaceUpgradeResponse(parsedJson(
                R"({"selectedMarketplaces": ["a", "b"], "upgradedRoots": ["/r"],
                    "errors": [{"marketplaceName": "a", "message": "offline"}, {"marketplaceName": "b", "message": ""}]})")),
            (AgentPluginMarketplaceUpgradeResult{{"a", "b"}, {"/r"}, {{"a", "offline"}, {"b", ""}}}));
  for (const auto* answer : {R"({"selectedMarketplaces": [], "upgradedRoots": []})",
                             R"({"selectedMarketplaces": [], "upgradedRoots": [], "errors": [{"marketplaceName": "a"}]})",
                             R"({"selectedMarketplaces": [1], "upgradedRoots": [], "errors": []})"}) {
    EXPECT_EQ(parseMarketplaceUpgradeResponse(parsedJson(answer)),
              std::unexpected(AgentExtensionSettingsFailure::responseInvalid("marketplaceUpgrade")))
        << answer;
  }
  EXPECT_TRUE(parseMarketplaceUpgradeResponse(
      parsedJson(R"({"selectedMarketplaces": [], "upgradedRoots": [], "errors": []})")));
}

}  // namespace
}  // namespace wayfern
