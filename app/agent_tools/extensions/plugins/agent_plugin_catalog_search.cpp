#include "app/agent_tools/extensions/plugins/agent_plugin_catalog_search.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "foundation/text/search_fold.hpp"
#include "foundation/text/text_order.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

foundation::text::CaseInsensitiveCollation titleCollation(std::string_view collationLocale) {
  return foundation::text::CaseInsensitiveCollation(
      collationLocale.empty() ? foundation::text::currentCollationLocale() : std::string(collationLocale));
}

// The texts a query is looked for in.
std::vector<std::string> foldedSearchTexts(const AgentPluginSummary& plugin) {
  std::vector<std::string> texts;
  const auto add = [&texts](const std::string& text) { texts.push_back(normalizedSearchText(text)); };
  const auto addOptional = [&add](const std::optional<std::string>& text) {
    if (text) add(*text);
  };
  add(plugin.displayTitle());
  add(plugin.name);
  addOptional(plugin.shortDescription);
  addOptional(plugin.longDescription);
  addOptional(plugin.developerName);
  addOptional(plugin.category);
  add(plugin.marketplaceName);
  for (const auto& keyword : plugin.keywords) add(keyword);
  return texts;
}

}  // namespace

std::string normalizedSearchText(std::string_view text) {
  return foundation::text::searchFold(foundation::text::trimmedWhiteSpace(text));
}

AgentPluginCatalogSearch::AgentPluginCatalogSearch(const AgentPluginCatalog& catalog,
                                                   std::string_view collationLocale)
    : categories_(wayfern::categories(catalog, collationLocale)) {
  for (const auto& marketplace : catalog.marketplaces) {
    for (const auto& plugin : marketplace.plugins) {
      if (plugin.installed) continue;
      // The key `categories` shows one entry for, so that entry reaches every plugin filed under it.
      auto categoryKey = plugin.category ? std::optional(normalizedSearchText(*plugin.category)) : std::nullopt;
      entries_.push_back({plugin, foldedSearchTexts(plugin), std::move(categoryKey)});
    }
  }
  // The order does not depend on the query, so the whole list is sorted once and a query keeps a part.
  std::unordered_map<std::string_view, std::size_t> featuredRank;
  for (std::size_t position = 0; position < catalog.featuredPluginIDs.size(); ++position) {
    featuredRank.emplace(catalog.featuredPluginIDs[position], position);
  }
  const auto collation = titleCollation(collationLocale);
  const auto rankOf = [&](const AgentPluginSummary& plugin) {
    const auto found = featuredRank.find(plugin.pluginID);
    return found == featuredRank.end() ? featuredRank.size() : found->second;
  };
  std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& entryA, const Entry& entryB) {
    const auto& a = entryA.plugin;
    const auto& b = entryB.plugin;
    if (!featuredRank.empty()) {
      const auto rankA = rankOf(a);
      const auto rankB = rankOf(b);
      if (rankA != rankB) return rankA < rankB;
    }
    if (const int order = collation.compare(a.displayTitle(), b.displayTitle()); order != 0) return order < 0;
    return foundation::text::codePointLessAfterComposition(a.id(), b.id());
  });
}

std::vector<AgentPluginSummary> AgentPluginCatalogSearch::filter(std::string_view query,
                                                                 const std::optional<std::string>& category) const {
  const auto needle = normalizedSearchText(query);
  const auto categoryKey = category ? std::optional(normalizedSearchText(*category)) : std::nullopt;
  std::vector<AgentPluginSummary> kept;
  for (const auto& entry : entries_) {
    if (categoryKey && entry.categoryKey != categoryKey) continue;
    if (!needle.empty() && std::ranges::none_of(entry.foldedTexts, [&needle](const std::string& text) {
          return text.find(needle) != std::string::npos;
        })) {
      continue;
    }
    kept.push_back(entry.plugin);
  }
  return kept;
}

std::vector<AgentPluginSummary> filterPlugins(const AgentPluginCatalog& catalog, std::string_view query,
                                              const std::optional<std::string>& category,
                                              std::string_view collationLocale) {
  return AgentPluginCatalogSearch(catalog, collationLocale).filter(query, category);
}

std::vector<std::string> categories(const AgentPluginCatalog& catalog, std::string_view collationLocale) {
  std::map<std::string, std::string> shownByKey;
  for (const auto& marketplace : catalog.marketplaces) {
    for (const auto& plugin : marketplace.plugins) {
      if (plugin.installed || !plugin.category) continue;
      const auto trimmed = foundation::text::trimmedWhiteSpace(*plugin.category);
      if (trimmed.empty()) continue;
      shownByKey.insert_or_assign(normalizedSearchText(trimmed), std::string(trimmed));
    }
  }
  std::vector<std::string> shown;
  shown.reserve(shownByKey.size());
  for (auto& [key, text] : shownByKey) shown.push_back(std::move(text));
  const auto collation = titleCollation(collationLocale);
  std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) { return collation.less(a, b); });
  return shown;
}

}  // namespace wayfern
