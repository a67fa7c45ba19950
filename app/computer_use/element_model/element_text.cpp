#include "app/computer_use/element_model/element_text.hpp"

#include <algorithm>

#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

namespace text = foundation::text;

// Grapheme boundaries are only found in well-formed text: the cut never splits a replaced sequence.
std::string wellFormed(std::string_view value) {
  return text::isValidUTF8(value) ? std::string(value) : text::replacingInvalidUTF8(value);
}

// The text cut to `keep` characters when it is longer than `available`; the spent count in `spent`.
bool cutToCharacters(std::string& value, std::int64_t available, std::int64_t keep, std::int64_t& spent) {
  const auto count = static_cast<std::int64_t>(text::graphemeCount(value));
  if (count <= available) {
    spent = count;
    return false;
  }
  value = std::string(text::prefixOfGraphemes(value, static_cast<std::size_t>(std::max<std::int64_t>(keep, 0))));
  spent = available;
  return true;
}

}  // namespace

std::string joinedTexts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) out += separator;
    out += texts[index];
  }
  return out;
}

std::string collapsedWhiteSpace(std::string_view value) {
  std::string out;
  bool pendingSpace = false;
  std::size_t position = 0;
  while (position < value.size()) {
    const text::DecodedScalar next = text::decodeScalar(value, position);
    const std::string_view bytes = value.substr(position, next.length);
    position += next.length;
    if (next.wellFormed && text::isWhiteSpace(next.scalar)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += bytes;
  }
  return out;
}

BudgetedText truncatedText(const std::optional<std::string>& value, std::int64_t limit, std::int64_t& budget) {
  if (!value) return {};
  std::string trimmed = wellFormed(text::trimmedWhiteSpace(*value));
  if (trimmed.empty()) return {};
  if (budget <= 0 || limit <= 0) return {std::nullopt, true};
  const std::int64_t available = std::min(budget, limit);
  std::int64_t spent = 0;
  const bool cut = cutToCharacters(trimmed, available, available - 1, spent);
  if (cut) trimmed += "\u2026";
  budget -= spent;
  return {std::move(trimmed), cut};
}

BudgetedText budgetedText(const std::optional<std::string>& value, std::int64_t limit, std::int64_t& budget) {
  if (!value) return {};
  if (value->empty()) return {std::string(), false};
  if (budget <= 0 || limit <= 0) return {std::nullopt, true};
  std::string kept = wellFormed(*value);
  const std::int64_t available = std::min(budget, limit);
  std::int64_t spent = 0;
  const bool cut = cutToCharacters(kept, available, available, spent);
  budget -= spent;
  return {std::move(kept), cut};
}

}  // namespace wayfern
