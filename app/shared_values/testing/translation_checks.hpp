#pragma once
// For the catalogs' tests: whether a language's words for a text are there and read as a person of that
// language reads them. A right-to-left line whose first strong letter is Latin is laid out left to right
// by the toolkit (Pango takes a line's direction from its first strong letter, inside an isolate too), its
// words and punctuation in the wrong places: such a line begins with a word of the language, or with a
// right-to-left mark (U+200F). A placeholder the English has and the translation lacks loses the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared_values/localized_text_catalog.hpp"
#include "app/shared_values/text_direction.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern::testing {

enum class StrongDirection { none, leftToRight, rightToLeft };

// The direction a letter gives a line; none for digits, punctuation, spaces and other marks.
inline StrongDirection strongDirectionOf(char32_t scalar) {
  if (scalar == 0x200F || scalar == 0x061C) return StrongDirection::rightToLeft;  // the right-to-left marks
  if (scalar == 0x200E) return StrongDirection::leftToRight;
  const bool hebrew = (scalar >= 0x05D0 && scalar <= 0x05F4) || (scalar >= 0xFB1D && scalar <= 0xFB4F);
  const bool arabicDigit = (scalar >= 0x0660 && scalar <= 0x0669) || (scalar >= 0x06F0 && scalar <= 0x06F9);
  const bool arabic = ((scalar >= 0x0600 && scalar <= 0x06FF) || (scalar >= 0x0750 && scalar <= 0x077F) ||
                       (scalar >= 0x08A0 && scalar <= 0x08FF) || (scalar >= 0xFB50 && scalar <= 0xFDFF) ||
                       (scalar >= 0xFE70 && scalar <= 0xFEFF)) &&
                      !arabicDigit && !(scalar >= 0x064B && scalar <= 0x065F);
  if (hebrew || arabic) return StrongDirection::rightToLeft;
  const bool latin = (scalar >= U'A' && scalar <= U'Z') || (scalar >= U'a' && scalar <= U'z') ||
                     (scalar >= 0x00C0 && scalar <= 0x024F && scalar != 0x00D7 && scalar != 0x00F7);
  return latin ? StrongDirection::leftToRight : StrongDirection::none;
}

// The placeholders data goes in by: "{}", "{0}" ... and "%@", in order.
inline std::vector<std::string> placeholdersOf(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text.substr(at, 2) == "%@") found.emplace_back("%@");
    if (text[at] != '{') continue;
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos || close - at > 3) continue;
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    if (std::ranges::all_of(inside, [](char c) { return c >= '0' && c <= '9'; })) found.emplace_back(text.substr(at, close - at + 1));
  }
  std::ranges::sort(found);
  return found;
}

// The direction a line's first strong letter gives it. A placeholder counts for nothing: what goes in at a
// line's start is a count, or a text of the same language.
inline StrongDirection lineDirection(std::string_view line) {
  bool inPlaceholder = false;
  for (const char32_t scalar : foundation::text::scalars(line)) {
    if (scalar == U'{') inPlaceholder = true;
    if (scalar == U'}') inPlaceholder = false;
    if (inPlaceholder) continue;
    if (const auto direction = strongDirectionOf(scalar); direction != StrongDirection::none) return direction;
  }
  return StrongDirection::none;
}

// What is wrong with `own`, the words of `language` for a text whose English is `english`; empty when
// nothing is. A text kept as the English is a name, left as it is.
inline std::string translationFault(std::string_view english, std::optional<std::string_view> own, WayfernLanguage language) {
  if (!own) return "has no words";
  if (*own == english) return {};
  if (placeholdersOf(*own) != placeholdersOf(english)) return "\"" + std::string(*own) + "\" does not take the English text's data";
  if (!isRightToLeft(language)) return {};
  std::size_t from = 0;
  while (from <= own->size()) {
    const std::size_t end = std::min(own->find('\n', from), own->size());
    const std::string_view line = own->substr(from, end - from);
    const bool ownWords = std::ranges::any_of(foundation::text::scalars(line), [](char32_t scalar) {
      return strongDirectionOf(scalar) == StrongDirection::rightToLeft;
    });
    if (ownWords && lineDirection(line) != StrongDirection::rightToLeft) {
      return "\"" + std::string(line) + "\" starts with a Latin word, so it is laid out left to right";
    }
    from = end + 1;
  }
  return {};
}

// Every key of the catalog's English table has words of its own in Arabic and in Hebrew, each sound.
inline void expectEveryKeyInArabicAndHebrew(const LocalizedTextCatalog& catalog, std::string_view catalogName) {
  for (const std::string_view key : catalog.keys()) {
    const std::string_view english = *catalog.ownText(key, WayfernLanguage::english);
    for (const WayfernLanguage language : {WayfernLanguage::arabic, WayfernLanguage::hebrew}) {
      const std::string fault = translationFault(english, catalog.ownText(key, language), language);
      EXPECT_TRUE(fault.empty()) << catalogName << " \"" << key << "\" in " << foundation::caseName(language) << ": " << fault;
    }
  }
}

}  // namespace wayfern::testing
