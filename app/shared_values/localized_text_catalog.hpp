#pragma once
// The interface texts of one window or view, by key: an English table and a table for each language
// with texts of its own. A key the language's table lacks is English; a key no table has is the
// caller's to resolve (the key itself, another catalog, a default in code). A dialog or page asks
// `languageCovering` for the language of all its texts at once, so it never mixes two languages.
//
//   constexpr LocalizedText kEnglish[]{{"menu.quit", "Quit"}};
//   constexpr LocalizedText kHebrew[]{{"menu.quit", "..."}};
//   const LocalizedTextCatalog& texts() {
//     static const LocalizedTextCatalog catalog{kEnglish, {{WayfernLanguage::hebrew, kHebrew}}};
//     return catalog;
//   }
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

struct LocalizedText {
  std::string_view key;
  std::string_view text;
};

class LocalizedTextCatalog {
 public:
  struct Translation {
    WayfernLanguage language;
    std::span<const LocalizedText> texts;
  };

  // Where a table names a key twice, its first text counts.
  explicit LocalizedTextCatalog(std::span<const LocalizedText> english,
                                std::initializer_list<Translation> translations = {});

  // The language's own text for the key, else the English one; nothing when neither table has it.
  std::optional<std::string_view> find(std::string_view key, WayfernLanguage language) const;
  // As `find`, with the key itself where no table has it, so a missing text shows where it belongs.
  std::string text(std::string_view key, WayfernLanguage language) const;
  // The one language a dialog or page reading these keys shows: `language` when its own table has words
  // for every key, else English, so a missing translation never mixes two languages in one dialog.
  // Chained over the catalogs a dialog reads, each given the language the one before resolved.
  WayfernLanguage languageCovering(std::span<const std::string_view> keys, WayfernLanguage language) const;
  // The same over every key of the English table: for a window that may show any of them.
  WayfernLanguage languageCoveringEveryKey(WayfernLanguage language) const;
  // The keys of the English table, in key order.
  std::vector<std::string_view> keys() const;
  // The words the language's own table has for the key (English: the English table's), never another
  // language's; nothing where that table lacks the key.
  std::optional<std::string_view> ownText(std::string_view key, WayfernLanguage language) const;

 private:
  using Table = std::map<std::string_view, std::string_view, std::less<>>;
  static Table tableOf(std::span<const LocalizedText> texts);

  Table english_;
  std::vector<std::pair<WayfernLanguage, Table>> translations_;
};

}  // namespace wayfern
