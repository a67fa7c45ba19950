#pragma once
// Texts as the renderings show them: white space collapsed, and cut to a limit and to the budget of
// user-perceived characters (grapheme clusters) one result may spend.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wayfern {

// Split at every white-space character (line breaks included), empty pieces dropped, joined by one space.
// Ill-formed UTF-8 is never white space and is kept as it stands.
std::string collapsedWhiteSpace(std::string_view text);
// The same appended to `out`, which saves a string per text where many are joined.
void appendCollapsedWhiteSpace(std::string& out, std::string_view text);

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
