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

bool matchesNeedle(const AgentPluginSummary& plugin, const std::string& needle) {
  const auto contains = [&](const std::string& text) { return normalizedSearchText(text).find(needle) != std::string::npos; };
  const auto containsOptional = [&](const std::optional<std::string>& text) { return text && contains(*text); };
  return contains(plugin.displayTitle()) || contains(plugin.name) || containsOptional(plugin.shortDescription) ||
         containsOptional(plugin.longDescription) || containsOptional(plugin.developerName) ||
         containsOptional(plugin.category) || contains(plugin.marketplaceName) ||
         std::any_of(plugin.keywords.begin(), plugin.keywords.end(), contains);
}

}  // namespace

std::string normalizedSearchText(std::string_view text) {
  return foundation::text::searchFold(foundation::text::trimmedWhiteSpace(text));
}

std::vector<AgentPluginSummary> filterPlugins(const AgentPluginCatalog& catalog, std::string_view query,
                                              const std::optional<std::string>& category,
                                              std::string_view collationLocale) {
  const auto needle = normalizedSearchText(query);
  // The key `categories` shows one entry for, so that entry reaches every plugin filed under it.
  const auto categoryKey = category ? std::optional(normalizedSearchText(*category)) : std::nullopt;
  std::unordered_map<std::string_view, std::size_t> featuredRank;
  for (std::size_t position = 0; position < catalog.featuredPluginIDs.size(); ++position) {
    featuredRank.emplace(catalog.featuredPluginIDs[position], position);
  }
  std::vector<AgentPluginSummary> kept;
  for (const auto& marketplace : catalog.marketplaces) {
    for (const auto& plugin : marketplace.plugins) {
      if (plugin.installed) continue;
      if (categoryKey && (!plugin.category || normalizedSearchText(*plugin.category) != *categoryKey)) continue;
      if (!needle.empty() && !matchesNeedle(plugin, needle)) continue;
      kept.push_back(plugin);
    }
  }
  const auto collation = titleCollation(collationLocale);
  const auto rankOf = [&](const AgentPluginSummary& plugin) {
    const auto found = featuredRank.find(plugin.pluginID);
    return found == featuredRank.end() ? featuredRank.size() : found->second;
  };
  std::stable_sort(kept.begin(), kept.end(), [&](const AgentPluginSummary& a, const AgentPluginSummary& b) {
    if (!featuredRank.empty()) {
      const auto rankA = rankOf(a);
      const auto rankB = rankOf(b);
      if (rankA != rankB) return rankA < rankB;
    }
    if (const int order = collation.compare(a.displayTitle(), b.displayTitle()); order != 0) return order < 0;
    return foundation::text::codePointLessAfterComposition(a.id(), b.id());
  });
  return kept;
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
