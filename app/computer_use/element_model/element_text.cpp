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

// In ASCII every byte is a character of its own but for CR LF, which is one: most texts are counted and
// cut without a break iterator, which costs microseconds to make.
bool startsCRLF(std::string_view value, std::size_t position) {
  return value[position] == '\r' && position + 1 < value.size() && value[position + 1] == '\n';
}

std::size_t asciiCharacterCount(std::string_view value) {
  std::size_t count = 0;
  for (std::size_t position = 0; position < value.size(); ++count) position += startsCRLF(value, position) ? 2 : 1;
  return count;
}

std::string_view asciiPrefixOfCharacters(std::string_view value, std::size_t count) {
  std::size_t position = 0;
  for (std::size_t taken = 0; taken < count && position < value.size(); ++taken) {
    position += startsCRLF(value, position) ? 2 : 1;
  }
  return value.substr(0, position);
}

// The text cut to `keep` characters when it is longer than `available`; the spent count in `spent`.
bool cutToCharacters(std::string& value, std::int64_t available, std::int64_t keep, std::int64_t& spent) {
  const bool ascii = text::isASCII(value);
  const auto count = static_cast<std::int64_t>(ascii ? asciiCharacterCount(value) : text::graphemeCount(value));
  if (count <= available) {
    spent = count;
    return false;
  }
  const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(keep, 0));
  value = std::string(ascii ? asciiPrefixOfCharacters(value, kept) : text::prefixOfGraphemes(value, kept));
  spent = available;
  return true;
}

}  // namespace

std::string joinedTexts(const std::vector<std::string>& texts, std::string_view separator) {
  std::size_t length = texts.empty() ? 0 : (texts.size() - 1) * separator.size();
  for (const auto& text : texts) length += text.size();
  std::string out;
  out.reserve(length);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) out += separator;
    out += texts[index];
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
