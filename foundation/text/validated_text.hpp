#pragma once
// The validated-text rule shared by identifiers and names: not empty, at most a number of UTF-8
// bytes, no scalar of general category Cc or Cf. Checks run in that order; the first failure wins.
#include <cstddef>
#include <optional>
#include <string_view>

namespace foundation::text {

enum class TextRuleViolation { empty, tooLong, controlOrFormatCharacter };

std::optional<TextRuleViolation> checkTextRule(std::string_view value, std::size_t maximumUTF8Bytes);

inline bool obeysTextRule(std::string_view value, std::size_t maximumUTF8Bytes) {
  return !checkTextRule(value, maximumUTF8Bytes).has_value();
}

}  // namespace foundation::text
