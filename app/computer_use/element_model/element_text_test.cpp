#include "app/computer_use/element_model/element_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

struct BudgetCase {
  std::optional<std::string> text;
  std::int64_t limit;
  std::int64_t budget;
  BudgetedText expected;
  std::int64_t budgetAfter;
};

TEST(ElementText, TruncatesWithEllipsisWithinLimitAndBudget) {
  const std::string twenty = "abcdefghijklmnopqrst";
  const BudgetCase cases[] = {
      {std::nullopt, 10, 10, {std::nullopt, false}, 10},
      {"  \n ", 10, 10, {std::nullopt, false}, 10},  // blank: budget untouched
      {"  \n ", 10, 0, {std::nullopt, false}, 0},
      {"abc", 10, 0, {std::nullopt, true}, 0},
      {"abc", 10, -3, {std::nullopt, true}, -3},
      {"  abc  ", 10, 10, {"abc", false}, 7},
      {"abc", 3, 10, {"abc", false}, 7},  // exactly the limit
      {twenty, 10, 100, {"abcdefghi\u2026", true}, 90},
      {twenty, 1024, 10, {"abcdefghi\u2026", true}, 0},
      {"ab", 1, 10, {"\u2026", true}, 9},  // the ellipsis alone
      {"a\r\nbcd", 3, 10, {"a\r\n\u2026", true}, 7},  // CR LF is one character
      // Characters are grapheme clusters: a letter with a combining accent, a flag, a family emoji.
      {"e\u0301e\u0301e\u0301", 2, 10, {"e\u0301\u2026", true}, 8},
      {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 2, 10, {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", false}, 8},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467xyz", 2, 10, {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u2026", true}, 8},
      // Ill-formed UTF-8 is shown as U+FFFD, one character per bad sequence, never cut inside.
      {"\xFF\xFE" "abc", 3, 10, {"\uFFFD\uFFFD\u2026", true}, 7},
      {"a\xED\xA0\x80", 10, 10, {"a\uFFFD\uFFFD\uFFFD", false}, 6},  // an encoded surrogate
  };
  for (const auto& entry : cases) {
    std::int64_t budget = entry.budget;
    const BudgetedText result = truncatedText(entry.text, entry.limit, budget);
    EXPECT_EQ(result.text, entry.expected.text) << entry.text.value_or("<none>");
    EXPECT_EQ(result.truncated, entry.expected.truncated) << entry.text.value_or("<none>");
    EXPECT_EQ(budget, entry.budgetAfter) << entry.text.value_or("<none>");
  }
}

TEST(ElementText, CutsWithoutEllipsisOrTrimming) {
  const BudgetCase cases[] = {
      {std::nullopt, 10, 10, {std::nullopt, false}, 10},
      {"", 10, 0, {"", false}, 0},  // empty stays empty even without budget
      {" a ", 10, 0, {std::nullopt, true}, 0},
      {" a ", 10, 10, {" a ", false}, 7},  // not trimmed
      {"abcdef", 4, 10, {"abcd", true}, 6},
      {"abcdef", 10, 3, {"abc", true}, 0},
      {"abc", 3, 3, {"abc", false}, 0},
      {"e\u0301e\u0301e\u0301", 2, 10, {"e\u0301e\u0301", true}, 8},
      // CR LF is one character; a CR or LF alone is one too.
      {"a\r\nb\r\n", 3, 10, {"a\r\nb", true}, 7},
      {"a\r\n\rb", 10, 10, {"a\r\n\rb", false}, 6},
      {"\n\r\n", 1, 10, {"\n", true}, 9},
  };
  for (const auto& entry : cases) {
    std::int64_t budget = entry.budget;
    const BudgetedText result = budgetedText(entry.text, entry.limit, budget);
    EXPECT_EQ(result, entry.expected) << entry.text.value_or("<none>");
    EXPECT_EQ(budget, entry.budgetAfter) << entry.text.value_or("<none>");
  }
}

}  // namespace
}  // namespace wayfern
