#include "stand_ins/app_server/scripted_plugins.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"
#include "stand_ins/app_server/scenario.hpp"

namespace stand_in {
namespace {

std::string scenarioError(std::string_view plugins, std::string_view rules = "[]") {
  const auto scenario = parseScenarioText(std::string(R"({"extensions": {"plugins": )") + std::string(plugins) +
                                          R"(}, "rules": )" + std::string(rules) + "}");
  return scenario ? std::string() : scenario.error().description;
}

TEST(ScriptedPluginsTest, ASetupThatWouldNotActAsWrittenIsRefusedWithWhatIsWrong) {
  const struct {
    const char* plugins;
    const char* expected;
  } cases[] = {
      {R"({"marketplace": []})", "unknown member marketplace"},
      {R"({"marketplaces": [{"name": "m"}, {"name": "m"}]})", "two marketplaces are named m"},
      {R"({"marketplaces": [{"name": "m", "plugins": [{"summary": {"name": "p"}}]}]})", "summary.id"},
      {R"({"marketplaces": [{"name": "m", "plugins": [{"summary": {"id": "p", "name": "p"}, "failures": {"plugin/list": {}}}]}]})",
       "cannot fail"},
      {R"({"failures": {"plugin/install": {"code": 1}}})", "cannot fail"},
      {R"({"marketplaces": [{"name": "m", "plugins": [{"summary": {"id": "p", "name": "p"}, "mcpServers": [{}]}]}]})",
       "mcpServers[].name"},
  };
  for (const auto& test : cases) {
    EXPECT_NE(scenarioError(test.plugins).find(test.expected), std::string::npos)
        << test.plugins << ": " << scenarioError(test.plugins);
  }
  EXPECT_EQ(scenarioError("{}"), "");
  EXPECT_NE(scenarioError("{}", R"([{"on": "request", "do": [{"op": "release", "current": true, "result": 1}]}])")
                .find("not both"),
            std::string::npos);
}

TEST(ScriptedPluginsTest, InstallsUninstallsAndMarketplaceChangesShowInWhatIsListed) {
  auto plugins = ScriptedPlugins::fromScenario(foundation::readJson(R"({"marketplaces": [
      {"name": "local-m", "path": "/srv/local-m", "plugins": [{"summary": {"id": "p1", "name": "one", "authPolicy": "ON_INSTALL"},
          "mcpServers": [{"name": "docs", "authStatus": "notLoggedIn"}], "appsNeedingAuth": [{"id": "a", "name": "A"}]}]},
      {"name": "remote-m", "plugins": [{"summary": {"id": "p1", "name": "one"}}]}]})")
                                                   .value());
  const auto installedFlags = [&] {
    std::string flags;
    const auto listed = plugins.answer("plugin/list", {});
    for (const auto& marketplace : *listed->find("marketplaces")->ifArray()) {
      for (const auto& plugin : *marketplace.find("plugins")->ifArray()) {
        const auto* installed = plugin.find("installed");
        flags += installed && *installed->ifBool() ? '1' : '0';
      }
    }
    return flags;
  };
  const auto params = [](std::string_view text) { return foundation::readJson(text).value(); };

  EXPECT_EQ(installedFlags(), "00");
  EXPECT_TRUE(plugins.installedServers().empty());
  const auto installed =
      plugins.answer("plugin/install", params(R"({"pluginName": "one", "marketplacePath": "/srv/local-m"})"));
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, params(R"({"appsNeedingAuth": [{"id": "a", "name": "A"}], "authPolicy": "ON_INSTALL"})"));
  EXPECT_EQ(installedFlags(), "10") << "the same ID in another marketplace is another plugin";
  ASSERT_EQ(plugins.installedServers().size(), 1u);
  EXPECT_EQ(*plugins.installedServers()[0].findString("pluginId"), "p1");
  plugins.signIn("docs");
  EXPECT_EQ(*plugins.installedServers()[0].findString("authStatus"), "oAuth");
  EXPECT_FALSE(plugins.answer("plugin/install", params(R"({"pluginName": "one", "remoteMarketplaceName": "local-m"})")))
      << "a local marketplace is named by its path";

  EXPECT_TRUE(plugins.answer("plugin/uninstall", params(R"({"pluginId": "p1"})")));
  EXPECT_EQ(installedFlags(), "00");
  EXPECT_FALSE(plugins.answer("plugin/uninstall", params(R"({"pluginId": "p1"})"))) << "nothing installed";

  EXPECT_EQ(
      *plugins.answer("marketplace/add", params(R"({"source": "https://example.test/extra/"})")),
      params(
          R"({"alreadyAdded": false, "installedRoot": "/stand-in/marketplaces/extra", "marketplaceName": "extra"})"));
  EXPECT_EQ(*plugins.answer("marketplace/add", params(R"({"source": "extra"})"))->find("alreadyAdded"),
            foundation::Json(true));
  EXPECT_TRUE(plugins.answer("marketplace/remove", params(R"({"marketplaceName": "local-m"})")));
  EXPECT_FALSE(plugins.answer("marketplace/remove", params(R"({"marketplaceName": "local-m"})")));
  const auto upgraded = plugins.answer("marketplace/upgrade", {});
  EXPECT_EQ(*upgraded->find("selectedMarketplaces"), params(R"(["remote-m", "extra"])"));
  EXPECT_EQ(*upgraded->find("upgradedRoots"), params("[]"));
}

}  // namespace
}  // namespace stand_in
