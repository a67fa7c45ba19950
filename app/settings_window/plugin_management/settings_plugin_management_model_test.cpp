// The model's catalog, refresh, automatic updates, detail and queries against the stand-in runtime through
// the real handle and bus; interleavings are forced by answers the stand-in holds until the test's cue.
#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"

#include <gtest/gtest.h>

#include "app/settings_window/plugin_management/testing/plugin_management_fixture.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::pluginScenario;
using testing::scriptedPlugin;

class SettingsPluginManagementModelTest : public testing::PluginManagementFixture {
 protected:
  std::vector<bool> listForcings() {
    std::vector<bool> forcings;
    for (const auto& params : receivedParams("plugin/list")) forcings.push_back(*params.find("forceRefetch")->ifBool());
    return forcings;
  }
};

TEST_F(SettingsPluginManagementModelTest, ThePageLoadsThenUpgradesAtOnceAndEverySixHoursUntilItGoes) {
  startModel(pluginScenario({scriptedPlugin("p1")}));
  std::optional<foundation::OwnedTask<void>> updates;
  updates.emplace(main_.get_executor(), model_->runAutomaticUpdates());
  ASSERT_TRUE(runUntil([&] { return listForcings().size() == 2 && !model_->isLoading(); }));
  EXPECT_EQ(listForcings(), (std::vector{false, true})) << "a first load, then the upgrade's forced read";
  EXPECT_EQ(receivedParams("marketplace/upgrade"), std::vector{json(R"({"marketplaceName": null})")});
  ASSERT_TRUE(model_->catalog());
  EXPECT_FALSE(model_->failureCode());

  ASSERT_TRUE(runUntil([&] { return updateClock_.pendingSleeperCount() == 1; }));
  updateClock_.advance(SettingsPluginManagementModel::kAutomaticUpdatePeriod - 1s);
  main_.poll();
  EXPECT_EQ(receivedParams("marketplace/upgrade").size(), 1u) << "not before six hours";
  updateClock_.advance(1s);
  ASSERT_TRUE(runUntil([&] { return listForcings().size() == 3 && !model_->isLoading(); }));
  EXPECT_EQ(receivedParams("marketplace/upgrade").size(), 2u);
  EXPECT_TRUE(listForcings().back());

  ASSERT_TRUE(runUntil([&] { return updateClock_.pendingSleeperCount() == 1; }));
  updates.reset();  // the page goes
  ASSERT_TRUE(runUntil([&] { return updateClock_.pendingSleeperCount() == 0; }));
  updateClock_.advance(SettingsPluginManagementModel::kAutomaticUpdatePeriod);
  main_.poll();
  EXPECT_EQ(receivedParams("marketplace/upgrade").size(), 2u);
  EXPECT_FALSE(model_->isLoading());
  EXPECT_FALSE(model_->isAutomaticallyUpdating());
}

TEST_F(SettingsPluginManagementModelTest, UpgradeErrorsAreOneDiagnosticAndThePageFailureAndTheCatalogIsReadAnyway) {
  startModel(pluginScenario({scriptedPlugin("p1")}, {},
                            R"("upgradeErrors": [{"marketplaceName": "local-m", "message": "offline"},
                                                 {"marketplaceName": "remote-m", "message": "gone"}])"));
  const auto reportsBefore = nonFatalReports().size();
  runOnMain(model_->refreshNow());
  EXPECT_EQ(model_->failureCode(), "marketplaceUpgradePartialFailure");
  EXPECT_EQ(listForcings(), std::vector{true});
  ASSERT_TRUE(model_->catalog());
  const auto reports = nonFatalReports();
  ASSERT_EQ(reports.size(), reportsBefore + 1);
  const auto& reason = reports.back().reason;
  for (const auto* part : {"marketplaceUpgradePartialFailure", "local-m: offline", "remote-m: gone"}) {
    EXPECT_NE(reason.find(part), std::string::npos) << part << " in " << reason;
  }
}

TEST_F(SettingsPluginManagementModelTest, AFailedUpgradeIsThePageFailureAndAFailedReadKeepsTheCatalog) {
  startModel(pluginScenario(
      {scriptedPlugin("p1")}, {}, R"("failures": {"marketplace/upgrade": {"code": -32000, "message": "no network"}})",
      R"([{"on": "request", "method": "plugin/list", "times": 2, "do": [{"op": "stderr", "text": "listed\n"}]},
                                {"on": "request", "method": "plugin/list", "do": [{"op": "respond", "error": {"code": -32603, "message": "broken"}}]}])"));
  runOnMain(model_->loadCatalog(false));
  const auto first = model_->catalog();
  ASSERT_TRUE(first);

  runOnMain(model_->refreshNow());
  ASSERT_TRUE(model_->failureCode());
  EXPECT_NE(model_->failureCode()->find("serverError"), std::string::npos) << *model_->failureCode();
  EXPECT_EQ(listForcings(), (std::vector{false, true})) << "read after a failed upgrade too";
  EXPECT_FALSE(model_->catalogFailure());

  runOnMain(model_->loadCatalog(true));
  EXPECT_EQ(model_->catalog(), first) << "a failed read keeps the last catalog";
  ASSERT_TRUE(model_->catalogFailure());
  EXPECT_FALSE(model_->catalogFailedOnRuntimeConnection()) << "the runtime answered";
}

TEST_F(SettingsPluginManagementModelTest, LoadsAndRefreshesDoNotOverlapAndAForcedReloadAskedMeanwhileIsReadOnce) {
  // The held read is answered late with what the runtime listed before the uninstall landed.
  const auto staleList =
      R"({"marketplaces": [{"name": "local-m", "path": "/srv/local-m", "plugins": [{"id": "p1", "name": "p1",
      "installed": true, "enabled": true, "installPolicy": "AVAILABLE", "authPolicy": "ON_USE", "source": {"type": "remote"}}]}]})";
  startModel(pluginScenario(
      {scriptedPlugin("p1", true)}, {}, "",
      std::string(R"([{"on": "request", "method": "plugin/list", "times": 1, "do": [{"op": "hold", "label": "list"}]},
                                {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "label": "list", "result": )") +
          staleList + "}]}]"));
  auto load = begin(model_->loadCatalog(false));
  ASSERT_TRUE(receivedRequests("plugin/list", 1));
  EXPECT_TRUE(model_->isLoading());

  // While it runs: another load and a refresh do nothing, and the page failure stays.
  runOnMain(model_->loadCatalog(false));
  runOnMain(model_->refreshNow());
  EXPECT_TRUE(receivedParams("marketplace/upgrade").empty());
  EXPECT_EQ(receivedParams("plugin/list").size(), 1u);

  AgentPluginSummary installed;
  installed.pluginID = "p1";
  installed.name = "p1";
  installed.marketplaceName = "local-m";
  EXPECT_TRUE(runOnMain(model_->uninstall(installed))) << "returns without waiting for the running load";
  EXPECT_EQ(receivedParams("plugin/list").size(), 1u);

  cue();
  finish(load);
  EXPECT_EQ(listForcings(), (std::vector{false, true})) << "the owed forced read, once";
  EXPECT_FALSE(entry("local-m::p1").installed) << "the uninstall shows, not the older answer";
  EXPECT_FALSE(model_->isLoading());
}

TEST_F(SettingsPluginManagementModelTest, OnlyTheLatestDetailRequestLandsAndAClearedOneLandsNowhere) {
  const auto p1 = scriptedPlugin("p1", false, "", R"("skills": [{"name": "one-skill"}])");
  startModel(pluginScenario(
      {p1, scriptedPlugin("p2")}, {}, "",
      R"([{"on": "request", "method": "plugin/read", "times": 1, "do": [{"op": "hold", "label": "first"}]},
                                {"on": "request", "method": "plugin/read", "times": 1, "do": [{"op": "stderr", "text": "read\n"}]},
                                {"on": "request", "method": "plugin/read", "times": 1, "do": [{"op": "hold", "label": "cleared"}]},
                                {"on": "request", "method": "model/list", "do": [{"op": "respond"}, {"op": "release", "current": true}]}])"));
  runOnMain(model_->loadCatalog(false));
  auto first = begin(model_->loadDetail(entry("local-m::p1")));
  ASSERT_TRUE(receivedRequests("plugin/read", 1));
  EXPECT_TRUE(model_->isLoadingDetail());

  runOnMain(model_->loadDetail(entry("local-m::p2")));
  ASSERT_TRUE(model_->detail());
  EXPECT_EQ(model_->detail()->summary.pluginID, "p2");
  EXPECT_FALSE(model_->isLoadingDetail());
  cue();
  finish(first);
  EXPECT_EQ(model_->detail()->summary.pluginID, "p2") << "the earlier request's late answer is dropped";
  EXPECT_FALSE(model_->isLoadingDetail());

  auto cleared = begin(model_->loadDetail(entry("local-m::p1")));
  ASSERT_TRUE(receivedRequests("plugin/read", 3));
  EXPECT_FALSE(model_->detail());
  model_->clearDetail();
  cue();
  finish(cleared);
  EXPECT_FALSE(model_->detail());
  EXPECT_FALSE(model_->isLoadingDetail());
  EXPECT_FALSE(model_->detailFailureCode());
}

TEST_F(SettingsPluginManagementModelTest, ADetailAboutAnotherPluginIsAMalformedAnswerNotAnEndlessWait) {
  startModel(pluginScenario(
      {scriptedPlugin("p1"), scriptedPlugin("p2")}, {}, "", "[]",
      R"("pluginAnswers": {"plugin/read": {"plugin": {"skills": [], "mcpServers": [], "apps": [], "hooks": [],
                                "summary": {"id": "p2", "name": "p2", "installed": false, "enabled": true, "installPolicy": "AVAILABLE",
                                            "authPolicy": "ON_USE", "source": {"type": "remote"}}}}})"));
  runOnMain(model_->loadCatalog(false));
  runOnMain(model_->loadDetail(entry("local-m::p1")));
  EXPECT_FALSE(model_->detail());
  EXPECT_FALSE(model_->isLoadingDetail());
  EXPECT_EQ(model_->detailFailureCode(), "pluginReadResponseInvalid");
}

TEST_F(SettingsPluginManagementModelTest, SignInNeedsFollowTheRecordedAppsAndThePluginsServers) {
  const auto server = [](std::string_view name, std::string_view status) {
    return std::string(R"({"name": ")") + std::string(name) + R"(", "authStatus": ")" + std::string(status) +
           R"(", "tools": {}, "resources": [], "resourceTemplates": []})";
  };
  const std::string apps = R"("appsNeedingAuth": [{"id": "a1", "name": "Calendar"}, {"id": "a2", "name": "Mail"}])";
  startModel(pluginScenario(
      {scriptedPlugin("bare", false, "", apps),
       scriptedPlugin(
           "mixed", false, "",
           apps + R"(, "mcpServers": [)" + server("m-o", "oAuth") + "," + server("m-n", "notLoggedIn") + "]"),
       scriptedPlugin(
           "bearer", false, "",
           apps + R"(, "mcpServers": [)" + server("b-1", "bearerToken") + "," + server("b-2", "bearerToken") + "]"),
       scriptedPlugin("quiet", false, "", R"("mcpServers": [)" + server("q-n", "notLoggedIn") + "]"),
       scriptedPlugin("named", false, "", R"("mcpServers": [)" + server("shared", "oAuth") + "]")},
      {}, "",
      R"([{"on": "request", "method": "model/list", "do": [{"op": "respond"},
          {"op": "notify", "method": "mcpServer/oauthLogin/completed", "params": {"name": "q-n", "success": true}}]}])",
      R"("mcpServers": [)" + server("shared", "notLoggedIn") + "]"));
  runOnMain(model_->loadCatalog(false));
  for (const auto* id : {"bare", "mixed", "bearer", "quiet"}) {
    ASSERT_TRUE(runOnMain(model_->install(entry(std::string("local-m::") + id)))) << id;
  }
  const struct {
    const char* id;
    std::vector<std::string> appNames;
    bool requiresAuthentication;
  } cases[] = {
      {"bare", {"Calendar", "Mail"}, true},   // no servers: the apps count
      {"mixed", {"Calendar", "Mail"}, true},  // one server still signed out
      {"bearer", {}, false},                  // every server signed in
      {"quiet", {}, true},                    // no apps, a server signed out
  };
  for (const auto& test : cases) {
    const auto plugin = entry(std::string("local-m::") + test.id);
    EXPECT_EQ(model_->authenticationRequiredAppNames(plugin), test.appNames) << test.id;
    EXPECT_EQ(model_->requiresAuthentication(plugin), test.requiresAuthentication) << test.id;
  }
  EXPECT_EQ(model_->mcpServers(entry("local-m::mixed")).size(), 2u);

  // A server the detail names counts for the plugin only while that detail is loaded.
  const auto named = entry("local-m::named");
  EXPECT_TRUE(model_->mcpServers(named).empty());
  runOnMain(model_->loadDetail(named));
  ASSERT_EQ(model_->mcpServers(named).size(), 1u);
  EXPECT_EQ(model_->mcpServers(named).front().name, "shared");
  EXPECT_TRUE(model_->requiresAuthentication(named));
  model_->clearDetail();
  EXPECT_TRUE(model_->mcpServers(named).empty());

  // Signing the last server in: authenticating until the runtime says it is done, then nothing is needed.
  const auto quiet = entry("local-m::quiet");
  const auto signedOut = model_->mcpServers(quiet).at(0);
  EXPECT_FALSE(model_->isAuthenticating(signedOut));
  runOnMain(model_->handle().authenticate(signedOut));
  EXPECT_TRUE(model_->isAuthenticating(signedOut));
  cue();
  ASSERT_TRUE(runUntil([&] { return !model_->isAuthenticating(signedOut); }));
  runOnMain(model_->handle().refresh(false));
  EXPECT_FALSE(model_->requiresAuthentication(quiet));
}

TEST_F(SettingsPluginManagementModelTest, OnlyAFailureOnTheWayToTheRuntimeCountsAsALostConnection) {
  startModel(pluginScenario({scriptedPlugin("p1")}));
  runOnMain(model_->loadCatalog(false));
  EXPECT_FALSE(model_->catalogFailedOnRuntimeConnection()) << "no failure";
  // Without a workspace the handle fails before the runtime: not a connection failure.
  auto unplaced = SettingsPluginManagementModel::create(
      main_.get_executor(), makeHandlePluginSettingsBackend(makeHandle(AgentRuntimeService(bus_), std::nullopt)),
      updateClock_);
  runOnMain(unplaced->loadCatalog(false));
  ASSERT_TRUE(unplaced->catalogFailure());
  EXPECT_EQ(unplaced->catalogFailure()->code(), "workspaceUnavailable");
  EXPECT_FALSE(unplaced->catalogFailedOnRuntimeConnection());

  // The runtime gone: a failure on the way to it.
  await(bus_->stop(AgentRuntimeWorkAvailability::unavailable()));
  runOnMain(model_->loadCatalog(true));
  ASSERT_TRUE(model_->catalogFailure());
  EXPECT_TRUE(model_->catalogFailedOnRuntimeConnection()) << model_->catalogFailure()->code();
  EXPECT_TRUE(model_->catalog()) << "kept";
}

}  // namespace
}  // namespace wayfern
