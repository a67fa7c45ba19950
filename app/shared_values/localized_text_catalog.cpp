#include "app/shared_values/localized_text_catalog.hpp"

#include <algorithm>

namespace wayfern {

LocalizedTextCatalog::Table LocalizedTextCatalog::tableOf(std::span<const LocalizedText> texts) {
  Table table;
  for (const auto& [key, text] : texts) table.emplace(key, text);
  return table;
}

LocalizedTextCatalog::LocalizedTextCatalog(std::span<const LocalizedText> english,
                                           std::initializer_list<Translation> translations)
    : english_(tableOf(english)) {
  for (const auto& translation : translations) {
    translations_.emplace_back(translation.language, tableOf(translation.texts));
  }
}

std::optional<std::string_view> LocalizedTextCatalog::find(std::string_view key, WayfernLanguage language) const {
  const auto own = std::ranges::find(translations_, language, &std::pair<WayfernLanguage, Table>::first);
  if (own != translations_.end()) {
    if (const auto found = own->second.find(key); found != own->second.end()) return found->second;
  }
  if (const auto found = english_.find(key); found != english_.end()) return found->second;
  return std::nullopt;
}

std::string LocalizedTextCatalog::text(std::string_view key, WayfernLanguage language) const {
  return std::string(find(key, language).value_or(key));
}

WayfernLanguage LocalizedTextCatalog::languageCovering(std::span<const std::string_view> keys,
                                                       WayfernLanguage language) const {
  if (language == WayfernLanguage::english) return language;
  const auto own = std::ranges::find(translations_, language, &std::pair<WayfernLanguage, Table>::first);
  if (own == translations_.end()) return WayfernLanguage::english;
  const bool everyKey = std::ranges::all_of(keys, [&](std::string_view key) { return own->second.contains(key); });
  return everyKey ? language : WayfernLanguage::english;
}

WayfernLanguage LocalizedTextCatalog::languageCoveringEveryKey(WayfernLanguage language) const {
  return languageCovering(keys(), language);
}

std::vector<std::string_view> LocalizedTextCatalog::keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(english_.size());
  for (const auto& entry : english_) keys.push_back(entry.first);
  return keys;
}

std::optional<std::string_view> LocalizedTextCatalog::ownText(std::string_view key, WayfernLanguage language) const {
  const Table* table = &english_;
  if (language != WayfernLanguage::english) {
    const auto own = std::ranges::find(translations_, language, &std::pair<WayfernLanguage, Table>::first);
    if (own == translations_.end()) return std::nullopt;
    table = &own->second;
  }
  if (const auto found = table->find(key); found != table->end()) return found->second;
  return std::nullopt;
}

}  // namespace wayfern
