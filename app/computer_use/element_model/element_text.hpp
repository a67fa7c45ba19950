#pragma once
// Texts as the renderings show them: white space collapsed, and cut to a limit and to the budget of
// user-perceived characters (grapheme clusters) one result may spend.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/white_space.hpp"

namespace wayfern {

using foundation::text::appendCollapsedWhiteSpace;
using foundation::text::collapsedWhiteSpace;

// The texts with the separator between each two.
std::string joinedTexts(const std::vector<std::string>& texts, std::string_view separator);

struct BudgetedText {
  std::optional<std::string> text;
  bool truncated = false;
  friend bool operator==(const BudgetedText&, const BudgetedText&) = default;
};

// Trimmed; nothing for a blank text (budget untouched); cut to min(budget, limit) characters with "…" as
// the last one. The budget is lowered by what was spent. Ill-formed UTF-8 is shown as U+FFFD.
BudgetedText truncatedText(const std::optional<std::string>& text, std::int64_t limit, std::int64_t& budget);

// Not trimmed and without an ellipsis: an empty text stays empty, a longer one is cut to its first
// min(budget, limit) characters.
BudgetedText budgetedText(const std::optional<std::string>& text, std::int64_t limit, std::int64_t& budget);

}  // namespace wayfern
