// Install, uninstall and the marketplace changes against the stand-in runtime through the real handle and
// bus: what is sent, what is refused before anything is sent, the records and analytics of each outcome,
// and an install whose answer never comes.
#include <gtest/gtest.h>

#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/settings_window/plugin_management/testing/plugin_management_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::LoggedPluginEvent;
using testing::pluginScenario;
using testing::scriptedPlugin;

using Parameters = std::map<std::string, std::string>;

Parameters pluginAttributes(std::string_view marketplace, std::string_view id) {
  return {{"object_kind", "plugin"},
          {"marketplace", std::string(marketplace)},
          {"plugin_id", std::string(id)},
          {"feature_id", "plugin_" + std::string(id)},
          {"surface", "settings"}};
}

Parameters withFailure(Parameters parameters, std::string_view category, std::string_view code) {
  parameters["failure_category"] = std::string(category);
  parameters["failure_code"] = std::string(code);
  return parameters;
}

using SettingsPluginManagementOperationsTest = testing::PluginManagementFixture;

TEST_F(SettingsPluginManagementOperationsTest, AnInstallSendsTheCatalogEntryThenRefreshesReloadsAndLogsItsSuccess) {
  startModel(pluginScenario({}, {scriptedPlugin("p1", false, R"("version": "2.0")",
                                                R"("appsNeedingAuth": [{"id": "a1", "name": "Calendar"}])")}));
  runOnMain(model_->loadCatalog(false));
  std::vector<std::set<std::string>> pendingSeen;
  model_->addObserver([&](Field field) {
    if (field == Field::pendingPluginIDs) pendingSeen.push_back(model_->pendingPluginIDs());
  });
  // The page's copy may be older than the catalog; the catalog's entry is what goes out.
  auto shown = entry("remote-m::p1");
  shown.version = "1.0";
  const auto methodsBefore = standInRequestMethods().size();

  EXPECT_TRUE(runOnMain(model_->install(shown)));
  const auto methods = standInRequestMethods();
  const std::vector<std::string> sent(methods.begin() + static_cast<std::ptrdiff_t>(methodsBefore), methods.end());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "plugin/install");
  EXPECT_EQ(sent.back(), "plugin/list") << "the forced reload comes last";
  EXPECT_NE(std::ranges::find(sent, "skills/list"), sent.end()) << "the handle's forced refresh";
  EXPECT_EQ(*receivedParams("skills/list").back().find("forceReload"), VadedJSONValue(true));
  EXPECT_EQ(*receivedParams("plugin/list").back().find("forceRefetch"), VadedJSONValue(true));

  EXPECT_TRUE(entry("remote-m::p1").installed);
  EXPECT_EQ(model_->authenticationRequiredApps().at("remote-m::p1"),
            (std::vector{AgentPluginAppDependency{"a1", "Calendar", std::nullopt}}));
  EXPECT_EQ(pendingSeen, (std::vector<std::set<std::string>>{{"remote-m::p1"}, {}}));
  EXPECT_EQ(outcomeEvents(),
            (std::vector<LoggedPluginEvent>{{"plugin_install_succeeded", pluginAttributes("remote-m", "p1")}}));
}

TEST_F(SettingsPluginManagementOperationsTest, InstallsRefusedHereSendNothingAndRecordTheirReason) {
  startModel(pluginScenario(
      {scriptedPlugin("done", true), scriptedPlugin("closed", false, R"("installPolicy": "NOT_AVAILABLE")"),
       scriptedPlugin("admin", false, R"("availability": "DISABLED_BY_ADMIN")"), scriptedPlugin("slow")},
      {}, "",
      R"([{"on": "request", "method": "plugin/install", "do": [{"op": "hold"}]},
                                {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "current": true}]}])"));
  AgentPluginSummary unlisted;
  unlisted.pluginID = "done";
  unlisted.marketplaceName = "local-m";
  EXPECT_FALSE(runOnMain(model_->install(unlisted))) << "no catalog yet";
  EXPECT_EQ(model_->pluginOperationFailures(),
            (std::map<std::string, std::string>{{"local-m::done", "pluginCatalogEntryUnavailable"}}));

  runOnMain(model_->loadCatalog(false));
  EXPECT_TRUE(model_->pluginOperationFailures().empty()) << "the catalog shows it installed";
  EXPECT_FALSE(runOnMain(model_->install(entry("local-m::done"))));
  EXPECT_FALSE(runOnMain(model_->install(entry("local-m::closed"))));
  EXPECT_FALSE(runOnMain(model_->install(entry("local-m::admin"))));

  auto first = begin(model_->install(entry("local-m::slow")));
  ASSERT_TRUE(receivedRequests("plugin/install", 1));
  EXPECT_EQ(model_->pendingPluginIDs(), std::set<std::string>{"local-m::slow"});
  EXPECT_FALSE(runOnMain(model_->install(entry("local-m::slow")))) << "one install per plugin at a time";
  EXPECT_FALSE(runOnMain(model_->uninstall(entry("local-m::slow")))) << "nor an uninstall beside it";

  EXPECT_EQ(model_->pluginOperationFailures(),
            (std::map<std::string, std::string>{
                {"local-m::admin", "pluginDisabledByAdministrator"},
                {"local-m::closed", entry("local-m::closed").installBlockReason().reason->code()}}));
  EXPECT_EQ(receivedParams("plugin/install").size(), 1u);
  EXPECT_TRUE(receivedParams("plugin/uninstall").empty());
  EXPECT_TRUE(outcomeEvents().empty());
  cue();
  EXPECT_TRUE(finish(first));
  EXPECT_TRUE(model_->pendingPluginIDs().empty());
}

TEST_F(SettingsPluginManagementOperationsTest,
       AnInstallWithoutAnAnswerIsOutcomeUnknownUntilTheCatalogShowsItInstalled) {
  startModel(
      pluginScenario({scriptedPlugin("p1")}, {}, "",
                     R"([{"on": "request", "method": "plugin/install", "do": [{"op": "hold", "label": "install"}]},
                                {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "install", "current": true}]}])"));
  runOnMain(model_->loadCatalog(false));
  auto install = begin(model_->install(entry("local-m::p1")));
  ASSERT_TRUE(receivedRequests("plugin/install", 1));
  awaitSleepersDueWithin(1, 60s);
  clock_.advance(60s);
  EXPECT_FALSE(finish(install));

  const std::string code = "deadlineExceededOutcomeUnknown";
  EXPECT_EQ(model_->pluginOperationFailures(), (std::map<std::string, std::string>{{"local-m::p1", code}}));
  EXPECT_EQ(model_->pluginOutcomeUnknownIDs(), std::set<std::string>{"local-m::p1"});
  EXPECT_TRUE(model_->pendingPluginIDs().empty());
  EXPECT_FALSE(model_->failureCode()) << "an install leaves the page failure alone";
  EXPECT_EQ(outcomeEvents(),
            (std::vector<LoggedPluginEvent>{{"plugin_install_outcome_unknown",
                                             withFailure(pluginAttributes("local-m", "p1"), "result_unknown", code)}}));

  // The runtime did carry it out after all: the next catalog settles both records.
  cue();
  runOnMain(model_->loadCatalog(true));
  EXPECT_TRUE(entry("local-m::p1").installed);
  EXPECT_TRUE(model_->pluginOperationFailures().empty());
  EXPECT_TRUE(model_->pluginOutcomeUnknownIDs().empty());
}

TEST_F(SettingsPluginManagementOperationsTest, FailedChangesAreRecordedWhereThePagesLookAndLoggedOnce) {
  const std::string refused = R"({"code": -32000, "message": "refused"})";
  startModel(pluginScenario(
      {scriptedPlugin("kept", true, "", R"("failures": {"plugin/uninstall": )" + refused + "}"),
       scriptedPlugin("new", false, "", R"("failures": {"plugin/install": )" + refused + "}")},
      {}, R"("failures": {"marketplace/add": )" + refused + R"(, "marketplace/remove": )" + refused + "}"));
  runOnMain(model_->loadCatalog(false));

  EXPECT_FALSE(runOnMain(model_->install(entry("local-m::new"))));
  const auto installCode = model_->pluginOperationFailures().at("local-m::new");
  EXPECT_FALSE(model_->failureCode()) << "an install leaves the page failure alone";
  EXPECT_TRUE(model_->pluginOutcomeUnknownIDs().empty());

  EXPECT_FALSE(runOnMain(model_->uninstall(entry("local-m::kept"))));
  ASSERT_TRUE(model_->failureCode());
  const auto code = *model_->failureCode();
  EXPECT_EQ(installCode, code);
  EXPECT_EQ(model_->pluginUninstallFailures(), (std::map<std::string, std::string>{{"local-m::kept", code}}));

  SettingsPluginMarketplaceDraft draft;
  draft.source = "https://example.test/extra.git";
  EXPECT_FALSE(runOnMain(model_->addMarketplace(draft)));
  EXPECT_EQ(model_->failureCode(), code);
  runOnMain(model_->remove(marketplace("local-m")));
  EXPECT_EQ(model_->failureCode(), code);
  EXPECT_TRUE(model_->pendingMarketplaceNames().empty());
  EXPECT_EQ(model_->catalog()->marketplaces.size(), 2u);

  const auto category = outcomeEvents().front().second.at("failure_category");
  EXPECT_EQ(outcomeEvents(),
            (std::vector<LoggedPluginEvent>{
                {"plugin_install_failed", withFailure(pluginAttributes("local-m", "new"), category, code)},
                {"plugin_uninstall_failed", withFailure(pluginAttributes("local-m", "kept"), category, code)},
                {"marketplace_add_failed", withFailure({{"surface", "settings"}}, category, code)},
                {"marketplace_remove_failed", withFailure({{"surface", "settings"}}, category, code)}}));
  EXPECT_EQ(receivedParams("plugin/list").size(), 1u) << "a failure reloads nothing";
}

TEST_F(SettingsPluginManagementOperationsTest, MarketplacesAreAddedAsTypedAndRemovedOnceWithTheSharedKey) {
  startModel(pluginScenario(
      {scriptedPlugin("p1")}, {}, "",
      R"([{"on": "request", "method": "marketplace/remove", "times": 1, "do": [{"op": "hold", "label": "remove"}]},
                                {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "remove", "current": true}]}])"));
  runOnMain(model_->loadCatalog(false));
  SettingsPluginMarketplaceDraft draft;
  draft.source = "src";
  draft.sparsePathsText = "a\n\nb\n";
  EXPECT_TRUE(runOnMain(model_->addMarketplace(draft)));
  EXPECT_EQ(receivedParams("marketplace/add"),
            std::vector{json(R"({"source": "src", "refName": null, "sparsePaths": ["a", "b"]})")});
  EXPECT_NO_THROW(marketplace("src")) << "the forced reload shows it";

  auto removal = begin(model_->remove(marketplace("local-m")));
  ASSERT_TRUE(receivedRequests("marketplace/remove", 1));
  EXPECT_EQ(model_->pendingMarketplaceNames(), std::set<std::string>{"local-m"});
  runOnMain(model_->remove(marketplace("local-m")));
  SettingsPluginMarketplaceDraft sameName;
  sameName.source = "local-m";
  EXPECT_FALSE(runOnMain(model_->addMarketplace(sameName))) << "an add and a removal share one set of keys";
  EXPECT_EQ(receivedParams("marketplace/remove").size(), 1u);
  EXPECT_EQ(receivedParams("marketplace/add").size(), 1u);

  cue();
  finish(removal);
  EXPECT_TRUE(model_->pendingMarketplaceNames().empty());
  EXPECT_THROW(marketplace("local-m"), std::runtime_error);
  EXPECT_EQ(receivedParams("marketplace/remove"), std::vector{json(R"({"marketplaceName": "local-m"})")});
  EXPECT_EQ(outcomeEvents(),
            (std::vector<LoggedPluginEvent>{{"marketplace_add_succeeded", {{"surface", "settings"}}},
                                            {"marketplace_remove_succeeded", {{"surface", "settings"}}}}));
}

TEST(SettingsPluginMarketplaceDraftTest, TheRequestTakesTheTextsAsTypedWithEmptyLinesLeftOut) {
  const struct {
    const char* refName;
    const char* sparsePaths;
    std::optional<std::string> sentRefName;
    std::vector<std::string> sentPaths;
  } cases[] = {
      {"", "", std::nullopt, {}},
      {" main ", "a\n\nb\n", " main ", {"a", "b"}},
      {"v1", "\n\n", "v1", {}},
      {"", " x, y \n/z", std::nullopt, {" x, y ", "/z"}},
  };
  for (const auto& test : cases) {
    SettingsPluginMarketplaceDraft draft;
    draft.refName = test.refName;
    draft.sparsePathsText = test.sparsePaths;
    EXPECT_EQ(draft.requestRefName(), test.sentRefName) << test.refName;
    EXPECT_EQ(draft.requestSparsePaths(), test.sentPaths) << test.sparsePaths;
  }
  EXPECT_NE(SettingsPluginMarketplaceDraft().id, SettingsPluginMarketplaceDraft().id) << "each draft its own";
}

}  // namespace
}  // namespace wayfern
