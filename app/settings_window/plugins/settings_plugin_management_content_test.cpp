// What the plugins section's cards show for each state of the model and the section's fields.
#include "app/settings_window/plugins/settings_plugin_management_content.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace wayfern {
namespace {

using Content = SettingsPluginManagementContent;
using Installed = Content::Installed::State;

AgentPluginSummary plugin(std::string id, std::string marketplace, bool installed,
                          std::optional<std::string> category = {}) {
  AgentPluginSummary summary;
  summary.pluginID = id;
  summary.name = id;
  summary.marketplaceName = std::move(marketplace);
  summary.installed = installed;
  summary.category = std::move(category);
  return summary;
}

std::vector<std::string> ids(const std::vector<AgentPluginSummary>& plugins) {
  std::vector<std::string> result;
  for (const auto& summary : plugins) result.push_back(summary.id());
  return result;
}

// Two marketplaces, each with installed and available plugins; "z" is featured.
AgentPluginCatalog twoMarketplaces() {
  AgentPluginCatalog catalog;
  catalog.marketplaces.push_back(
      {"alpha",
       std::nullopt,
       "/srv/alpha",
       {plugin("a2", "alpha", true), plugin("a1", "alpha", false, "Design"), plugin("a3", "alpha", true)}});
  catalog.marketplaces.push_back(
      {"beta",
       std::nullopt,
       std::nullopt,
       {plugin("b1", "beta", true), plugin("z", "beta", false, "Code"), plugin("b2", "beta", false, "Design")}});
  catalog.featuredPluginIDs = {"z"};
  return catalog;
}

TEST(SettingsPluginManagementContent, WithoutACatalogOnlyTheHeadersShowAndAddIsDisabled) {
  const std::optional<AgentPluginCatalog> none;
  const auto loading = Content::make({.catalog = none, .isLoading = true});
  EXPECT_EQ(loading.installed.state, Installed::loading);
  EXPECT_FALSE(loading.available.refreshEnabled);
  EXPECT_FALSE(loading.available.list);
  EXPECT_FALSE(loading.marketplaces.addEnabled);
  EXPECT_FALSE(loading.marketplaces.listed);
  const auto failed = Content::make({.catalog = none, .hasFailure = true, .runtimeReady = true});
  EXPECT_EQ(failed.installed.state, Installed::nothing);
  EXPECT_TRUE(failed.available.refreshEnabled);
  EXPECT_FALSE(failed.marketplaces.addEnabled);
  ASSERT_TRUE(failed.failure);
  EXPECT_TRUE(failed.failure->refreshEnabled);
}

TEST(SettingsPluginManagementContent, ListsInstalledInCatalogOrderAndAvailableFeaturedFirst) {
  const std::optional catalog = twoMarketplaces();
  const auto content = Content::make({.catalog = catalog});
  EXPECT_EQ(content.installed.state, Installed::rows);
  EXPECT_EQ(ids(content.installed.plugins), (std::vector<std::string>{"alpha::a2", "alpha::a3", "beta::b1"}));
  ASSERT_TRUE(content.available.list);
  const auto& list = *content.available.list;
  ASSERT_FALSE(list.plugins.empty());
  EXPECT_EQ(list.plugins.front().id(), "beta::z");
  EXPECT_EQ(list.plugins.size(), 3u);
  EXPECT_EQ(list.categories, (std::vector<std::string>{"Code", "Design"}));
  EXPECT_FALSE(list.emptyText);
  EXPECT_FALSE(list.partialFailureNotice);
  EXPECT_FALSE(content.loadErrors);
  ASSERT_TRUE(content.marketplaces.listed);
  ASSERT_EQ(content.marketplaces.marketplaces.size(), 2u);
  EXPECT_EQ(content.marketplaces.marketplaces[1]->name, "beta");
}

TEST(SettingsPluginManagementContent, SearchAndCategoryNarrowOnlyTheAvailableList) {
  const std::optional catalog = twoMarketplaces();
  const struct {
    std::string_view query;
    std::string_view category;
    std::vector<std::string> expected;
    std::optional<SettingsText> emptyText;
  } cases[] = {
      {"", "Design", {"alpha::a1", "beta::b2"}, std::nullopt},
      {"  B2 ", "", {"beta::b2"}, std::nullopt},
      {"b2", "Code", {}, kSettingsExtensionsPluginsSearchEmpty},
      {"nothing like it", "", {}, kSettingsExtensionsPluginsSearchEmpty},
  };
  for (const auto& c : cases) {
    const auto content = Content::make({.catalog = catalog, .searchQuery = c.query, .selectedCategory = c.category});
    auto listed = ids(content.available.list->plugins);
    std::ranges::sort(listed);
    EXPECT_EQ(listed, c.expected) << c.query << "/" << c.category;
    EXPECT_EQ(content.available.list->emptyText, c.emptyText) << c.query << "/" << c.category;
    EXPECT_EQ(content.installed.plugins.size(), 3u);
  }
}

TEST(SettingsPluginManagementContent, EverythingInstalledOrNothingOfferedSaysSoWhateverTheSearch) {
  AgentPluginCatalog allInstalled;
  allInstalled.marketplaces.push_back({"alpha", std::nullopt, "/srv", {plugin("a", "alpha", true, "Design")}});
  const std::optional<AgentPluginCatalog> cases[] = {allInstalled, AgentPluginCatalog{}};
  for (const auto& catalog : cases) {
    for (const std::string_view query : {"", "a"}) {
      const auto content = Content::make({.catalog = catalog, .searchQuery = query, .selectedCategory = "Design"});
      EXPECT_EQ(content.available.list->emptyText, kSettingsExtensionsPluginsAvailableEmpty);
      EXPECT_TRUE(content.available.list->categories.empty());
    }
  }
  const std::optional<AgentPluginCatalog> empty = AgentPluginCatalog{};
  const auto content = Content::make({.catalog = empty});
  EXPECT_EQ(content.installed.state, Installed::empty);
  EXPECT_TRUE(content.marketplaces.listed);
  EXPECT_TRUE(content.marketplaces.marketplaces.empty());
}

TEST(SettingsPluginManagementContent, BusyStatesDisableTheRightControls) {
  const std::optional catalog = twoMarketplaces();
  const struct {
    const char* name;
    bool isLoading;
    bool isAutomaticallyUpdating;
    bool refreshEnabled;
    bool addEnabled;
  } cases[] = {{"idle", false, false, true, true},
               {"loading with a catalog", true, false, false, true},
               {"refreshing", false, true, false, false},
               {"both", true, true, false, false}};
  for (const auto& c : cases) {
    const auto content = Content::make({.catalog = catalog,
                                        .isLoading = c.isLoading,
                                        .isAutomaticallyUpdating = c.isAutomaticallyUpdating,
                                        .hasFailure = true,
                                        .runtimeReady = true});
    EXPECT_EQ(content.available.refreshEnabled, c.refreshEnabled) << c.name;
    EXPECT_EQ(content.failure->refreshEnabled, c.refreshEnabled) << c.name;
    EXPECT_EQ(content.marketplaces.addEnabled, c.addEnabled) << c.name;
    // The last catalog stays listed, without a progress indicator.
    EXPECT_EQ(content.installed.state, Installed::rows) << c.name;
  }
}

TEST(SettingsPluginManagementContent, FailureCardOnlyWhileTheRuntimeIsReadyAndLoadErrorsTogether) {
  auto withErrors = twoMarketplaces();
  withErrors.loadErrors = {{"/srv/broken", "no marketplace.json"}};
  const std::optional catalog = withErrors;
  EXPECT_FALSE(Content::make({.catalog = catalog, .hasFailure = true, .runtimeReady = false}).failure);
  EXPECT_FALSE(Content::make({.catalog = catalog, .hasFailure = false, .runtimeReady = true}).failure);
  const auto content = Content::make({.catalog = catalog, .hasFailure = true, .runtimeReady = true});
  EXPECT_TRUE(content.failure);
  ASSERT_TRUE(content.loadErrors);
  EXPECT_EQ(content.loadErrors->front().path, "/srv/broken");
  EXPECT_TRUE(content.available.list->partialFailureNotice);
}

TEST(SettingsPluginManagementContent, CategoryResetsOnlyWhenTheNewCatalogLacksIt) {
  const std::optional catalog = twoMarketplaces();
  const std::optional<AgentPluginCatalog> none;
  EXPECT_EQ(settingsPluginCategoryAfterCatalogChange("Design", catalog), "Design");
  EXPECT_EQ(settingsPluginCategoryAfterCatalogChange("Gone", catalog), "");
  EXPECT_EQ(settingsPluginCategoryAfterCatalogChange("design", catalog), "");
  EXPECT_EQ(settingsPluginCategoryAfterCatalogChange("Gone", none), "Gone");
  EXPECT_EQ(settingsPluginCategoryAfterCatalogChange("", catalog), "");
}

}  // namespace
}  // namespace wayfern
