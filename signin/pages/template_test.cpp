#include "signin/pages/template.hpp"

#include <gtest/gtest.h>

namespace vaded_utils_template {
namespace {

using Kind = TemplateParseError::Kind;

TEST(TemplateParseTest, FailuresWithByteOffsets) {
  struct Case {
    std::string_view text;
    TemplateParseError expected;
    std::string_view display;
  };
  const std::vector<Case> cases = {
      {"a {{b", {Kind::UnterminatedPlaceholder, 2}, "template placeholder starting at byte 2 is missing `}`"},
      {"{{", {Kind::UnterminatedPlaceholder, 0}, ""},
      {"{{{", {Kind::UnterminatedPlaceholder, 0}, ""},
      {"{{ a {{ b }} }}", {Kind::NestedPlaceholder, 0}, "template placeholder starting at byte 0 contains a nested `{`"},
      {"x }} y", {Kind::UnmatchedClosingDelimiter, 2}, "template contains an unmatched `}` at byte 2"},
      {"{{ \t }}", {Kind::EmptyPlaceholder, 0}, "template placeholder at byte 0 is empty"},
      {"\xC3\xA9{{}}", {Kind::EmptyPlaceholder, 2}, ""},
      {"{{a}}}}", {Kind::UnmatchedClosingDelimiter, 5}, ""},
  };
  for (const Case& test : cases) {
    const auto parsed = Template::parse(test.text);
    ASSERT_FALSE(parsed.has_value()) << test.text;
    EXPECT_EQ(parsed.error(), test.expected) << test.text;
    if (!test.display.empty()) {
      EXPECT_EQ(parsed.error().to_string(), test.display);
    }
  }
}

TEST(TemplateParseTest, EscapesMergeIntoOneLiteralAndNamesAreTrimmed) {
  const auto escaped = Template::parse("{{{{x}}}}");
  ASSERT_TRUE(escaped.has_value());
  ASSERT_EQ(escaped->segments().size(), 1u);
  EXPECT_EQ(std::get<Template::Literal>(escaped->segments()[0]).text, "{{x}}");
  EXPECT_EQ(*escaped->render({}), "{{x}}");

  const auto repeated = Template::parse("{{ a }}-{{a}}");
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(repeated->segments().size(), 3u);
  EXPECT_EQ(repeated->placeholder_names().size(), 1u);
  EXPECT_EQ(*repeated->render({{"a", "1"}}), "1-1");

  const auto six = Template::parse("{{a}}}}}}");
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(*six->render({{"a", "v"}}), "v}}");
}

TEST(TemplateRenderTest, FailuresInPrecedenceOrder) {
  const Template ba = *Template::parse("{{b}}{{a}}");
  EXPECT_EQ(ba.render({}).error(), (TemplateRenderError{TemplateRenderError::Kind::MissingValue, "a"}));
  EXPECT_EQ(ba.render({{"a", "1"}, {"a", "1"}}).error(),
            (TemplateRenderError{TemplateRenderError::Kind::DuplicateValue, "a"}));
  EXPECT_EQ(ba.render({{"a", "1"}, {"z", "1"}}).error().to_string(), "template placeholder `b` is missing a value");
  EXPECT_EQ(ba.render({{"a", "1"}, {"b", "2"}, {"c", "3"}}).error().to_string(),
            "template value `c` is not used by this template");
  const Template empty = *Template::parse("");
  EXPECT_EQ(*empty.render({}), "");
  EXPECT_EQ(empty.render({{"y", ""}, {"x", ""}}).error().name, "x");
  EXPECT_EQ(*ba.render({{"a", "{{b}}"}, {"b", "<"}}), "<{{b}}");
}

}  // namespace
}  // namespace vaded_utils_template
