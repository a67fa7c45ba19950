// The value rules a fill is checked against before its approval, case by case.
#include "browser_provider/element_actions/fill_control/fill_value_validation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_provider {
namespace {

using ValueControlKind = BrowserPageFillControlKind;

BrowserPageFillControlBinding valueControl(ValueControlKind kind, std::optional<std::string> inputType,
                                           std::optional<std::int64_t> maximumLength = std::nullopt) {
  return {kind,
          kind == ValueControlKind::input      ? "input"
          : kind == ValueControlKind::textarea ? "textarea"
                                               : "div",
          std::move(inputType), maximumLength, false};
}

constexpr const char* kTooLong = "value exceeds the exact control maximumLength";
constexpr const char* kLineBreak = "single-line input value contains a line break";
constexpr const char* kNumber = "number input requires an explicit finite numeric value";

TEST(FillValueValidation, AcceptsWhatTheControlHoldsAndRefusesTheRestWithTheRulesText) {
  struct Case {
    const char* name;
    std::string value;
    BrowserPageFillControlBinding control;
    const char* refusal;  // none: accepted
  };
  const auto text = valueControl(ValueControlKind::input, "text");
  const auto number = valueControl(ValueControlKind::input, "number");
  const std::vector<Case> cases = {
      {"length at the maximum", "abcde", valueControl(ValueControlKind::input, "text", 5), nullptr},
      {"one unit over", "abcdef", valueControl(ValueControlKind::input, "text", 5), kTooLong},
      // U+1F600 is two UTF-16 code units: four of them fill eight, not four.
      {"emoji at the maximum", "ab\xF0\x9F\x98\x80", valueControl(ValueControlKind::input, "text", 4), nullptr},
      {"emoji over", "abc\xF0\x9F\x98\x80", valueControl(ValueControlKind::input, "text", 4), kTooLong},
      {"maximum zero, empty", "", valueControl(ValueControlKind::input, "text", 0), nullptr},
      {"maximum applies to textareas", "abcdef", valueControl(ValueControlKind::textarea, std::nullopt, 5), kTooLong},
      {"line feed in an input", "a\nb", text, kLineBreak},
      {"carriage return in an input", "a\rb", text, kLineBreak},
      {"line break in a password input", "a\nb", valueControl(ValueControlKind::input, "password"), kLineBreak},
      {"line break in a number input", "1\n", number, kLineBreak},
      {"line breaks in a textarea", "a\r\nb\n", valueControl(ValueControlKind::textarea, std::nullopt), nullptr},
      {"line breaks in a content-editable element", "a\nb",
       valueControl(ValueControlKind::contentEditable, std::nullopt), nullptr},
      {"number: empty", "", number, nullptr},
      {"number: integer", "12", number, nullptr},
      {"number: exponent", "1e3", number, nullptr},
      {"number: negative decimal", "-0.5", number, nullptr},
      {"number: underflow rounds to zero", "1e-400", number, nullptr},
      {"number: leading space", " 12", number, kNumber},
      {"number: trailing space", "12 ", number, kNumber},
      {"number: trailing tab", "12\t", number, kNumber},
      {"number: only a space", " ", number, kNumber},
      {"number: letters", "abc", number, kNumber},
      {"number: decimal comma", "1,5", number, kNumber},
      {"number: overflow to infinity", "1e400", number, kNumber},
      {"number: infinity spelled", "inf", number, kNumber},
      {"number: not a number", "nan", number, kNumber},
      {"number: hexadecimal", "0x10", number, kNumber},
      {"number: trailing letters", "12abc", number, kNumber},
      {"any text in a text input", "  spaced  ", text, nullptr},
      {"any text in a search input", "abc", valueControl(ValueControlKind::input, "search"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = validateFillValue(c.value, c.control);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(checked) << checked.error().code();
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), BrowserProgramFailure::pageFillFailed(BrowserPageFillFailureKind::valueInvalidForControl,
                                                                     c.refusal, false));
  }
}

}  // namespace
}  // namespace browser_provider
