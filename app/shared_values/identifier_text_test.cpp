#include "app/shared_values/identifier_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using namespace std::string_literals;

TEST(ContainsNonIdentifierByte, AcceptsOnlyTheIdentifierByteSet) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"rate_limit_exceeded", false},
      {"Provider-1.2/3:x_Y", false},
      {"-./0123456789:ABCXYZ_abcxyz", false},
      {"rate limit", true},
      {"a+b", true},
      {"code\n", true},
      {"\tcode", true},
      {"co\0de"s, true},
      {"code ", true},
      {"caf\xC3\xA9", true},  // é
      {"\xE2\x80\x8B", true},  // zero-width space
      {"a,b", true},
      {"a@b", true},
      {"a\\b", true},
      {"a`b", true},
      {"a~b", true},
      {"a\x7F", true},
      {"\xFF", true},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(containsNonIdentifierByte(text), expected) << text;
}

TEST(ContainsNonIdentifierByte, ExactlySixtySevenByteValuesAreIdentifierBytes) {
  int identifierBytes = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (!containsNonIdentifierByte(std::string(1, static_cast<char>(byte)))) ++identifierBytes;
  }
  EXPECT_EQ(identifierBytes, 67);
}

TEST(SlugCharacters, KeepsLettersMarksAndNumbersOnePerScalar) {
  using List = std::vector<std::string>;
  const std::pair<std::string, List> cases[] = {
      {"", {}},
      {"   ", {"-", "-", "-"}},
      {"(ab)", {"-", "a", "b", "-"}},
      {"a-b_c", {"a", "-", "b", "-", "c"}},
      {"Dovuve AI", {"D", "o", "v", "u", "v", "e", "-", "A", "I"}},
      {"x2", {"x", "2"}},
      // Other scripts, capitals unchanged.
      {"Éλ Ж汉", {"É", "λ", "-", "Ж", "汉"}},
      // Superscript two (No) and Roman numeral four (Nl).
      {"\u00B2\u2163", {"\u00B2", "\u2163"}},
      // A letter and its combining accent stay two elements; a mark after a replaced scalar stays too.
      {"e\u0301", {"e", "\u0301"}},
      {" \u0301", {"-", "\u0301"}},
      // Family emoji: three pictographs joined by two zero-width joiners.
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {"-", "-", "-", "-", "-"}},
      // A flag of two regional indicators.
      {"\U0001F1E9\U0001F1EA", {"-", "-"}},
      {"a\tb\u00A0c", {"a", "-", "b", "-", "c"}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(slugCharacters(text), expected) << text;
}

}  // namespace
}  // namespace wayfern
