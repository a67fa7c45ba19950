#include "app/agent_tools/extensions/plugins/agent_plugin_catalog_search.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

struct SearchPlugin {
  std::string marketplace;
  std::string id;
  std::string title;
  std::optional<std::string> category = std::nullopt;
  std::optional<std::string> developer = std::nullopt;
  std::vector<std::string> keywords = {};
  bool installed = false;
};

// The catalog as the parse leaves it: one marketplace per distinct name, in the order first given.
AgentPluginCatalog searchCatalog(const std::vector<SearchPlugin>& plugins, std::vector<std::string> featured = {}) {
  AgentPluginCatalog catalog;
  catalog.featuredPluginIDs = std::move(featured);
  for (const auto& plugin : plugins) {
    auto marketplace = std::find_if(catalog.marketplaces.begin(), catalog.marketplaces.end(),
                                    [&](const auto& m) { return m.name == plugin.marketplace; });
    if (marketplace == catalog.marketplaces.end()) {
      catalog.marketplaces.push_back({plugin.marketplace, {}, {}, {}});
      marketplace = catalog.marketplaces.end() - 1;
    }
    AgentPluginSummary summary;
    summary.pluginID = plugin.id;
    summary.name = plugin.id;
    summary.displayName = plugin.title;
    summary.category = plugin.category;
    summary.developerName = plugin.developer;
    summary.keywords = plugin.keywords;
    summary.installed = plugin.installed;
    summary.marketplaceName = plugin.marketplace;
    marketplace->plugins.push_back(std::move(summary));
  }
  return catalog;
}

std::vector<std::string> idsOf(const std::vector<AgentPluginSummary>& plugins) {
  std::vector<std::string> ids;
  for (const auto& plugin : plugins) ids.push_back(plugin.id());
  return ids;
}

TEST(PluginCatalogSearchTest, QueriesAndCategoriesNarrowTheUninstalledPlugins) {
  const auto catalog = searchCatalog({
      {"m", "mail", "Mail", "Productivity", "\xC3\x89milie Studio"},
      {"m", "notes", "Notes", "productivity", std::nullopt, {"journal"}},
      {"m", "files", "Files", std::nullopt},
      {"m", "sheets", "Sheets", "Productivity", "Emilie", {}, true},
  });
  const struct {
    const char* query;
    std::optional<std::string> category;
    std::vector<std::string> ids;
  } cases[] = {
      {" \n\t", std::nullopt, {"m::files", "m::mail", "m::notes"}},
      {"", std::nullopt, {"m::files", "m::mail", "m::notes"}},
      {"EMILIE", std::nullopt, {"m::mail"}},
      {"\xEF\xBD\x85\xEF\xBD\x8D\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBD\x89\xEF\xBD\x85", std::nullopt, {"m::mail"}},  // full-width
      {"JOURN", std::nullopt, {"m::notes"}},
      {"  notes  ", std::nullopt, {"m::notes"}},
      {"absent", std::nullopt, {}},
      // One category entry stands for every spelling that folds alike.
      {"", "Productivity", {"m::mail", "m::notes"}},
      {"", " PRODUCTIVITY\n", {"m::mail", "m::notes"}},
      {"", "Design", {}},
      {"not", "productivity", {"m::notes"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(idsOf(filterPlugins(catalog, test.query, test.category, "en_US")), test.ids)
        << "\"" << test.query << "\" in " << test.category.value_or("(any)");
  }
}

TEST(PluginCatalogSearchTest, FeaturedPluginsComeFirstThenTitlesIgnoringCaseThenIdentities) {
  const std::vector<SearchPlugin> plugins{
      {"b", "alpha", "alpha"}, {"a", "zulu", "Zulu"}, {"a", "beta", "Beta"}, {"a", "Alpha", "Alpha"},
      {"b", "beta", "beta"},
  };
  EXPECT_EQ(idsOf(filterPlugins(searchCatalog(plugins), "", std::nullopt, "en_US")),
            (std::vector<std::string>{"a::Alpha", "b::alpha", "a::beta", "b::beta", "a::zulu"}));
  EXPECT_EQ(idsOf(filterPlugins(searchCatalog(plugins, {"zulu", "beta", "missing"}), "", std::nullopt, "en_US")),
            (std::vector<std::string>{"a::zulu", "a::beta", "b::beta", "a::Alpha", "b::alpha"}));
}

TEST(PluginCatalogSearchTest, CategoriesAppearOnceAsTheLastUninstalledPluginWroteThem) {
  const auto catalog = searchCatalog({
      {"m", "1", "One", "productivity"},
      {"m", "2", "Two", " Productivity\n"},
      {"m", "3", "Three", "Design"},
      {"m", "4", "Four", "design", std::nullopt, {}, true},
      {"m", "5", "Five", "   "},
      {"m", "6", "Six", "\xC3\xA9" "criture"},
      {"m", "7", "Seven", "Ecriture"},
  });
  EXPECT_EQ(categories(catalog, "en_US"), (std::vector<std::string>{"Design", "Ecriture", "Productivity"}));
  EXPECT_TRUE(categories(searchCatalog({{"m", "1", "One"}, {"m", "2", "Two", "Installed", {}, {}, true}}), "en_US").empty());
  EXPECT_EQ(normalizedSearchText("  \xC3\x89MILE\xE2\x80\xA8"), "emile");
}

}  // namespace
}  // namespace wayfern
