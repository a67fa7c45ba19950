#include "foundation/text/validated_text.hpp"

#include "foundation/text/utf8.hpp"

namespace foundation::text {

std::optional<TextRuleViolation> checkTextRule(std::string_view value, std::size_t maximumUTF8Bytes) {
  if (value.empty()) return TextRuleViolation::empty;
  if (value.size() > maximumUTF8Bytes) return TextRuleViolation::tooLong;
  if (containsControlOrFormat(value)) return TextRuleViolation::controlOrFormatCharacter;
  return std::nullopt;
}

}  // namespace foundation::text
