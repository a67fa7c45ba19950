#include "app/computer_use/request_model/computer_text_selection.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using Range = ComputerTextUnitRange;

std::optional<ComputerTextSelection> decodedSelection(const std::string& text) {
  return ComputerTextSelection::fromJSONObject(*json(text).ifObject());
}

TEST(ComputerTextSelection, Decoding) {
  const std::string longest(65536, 'a');
  const std::pair<std::string, bool> cases[] = {
      {R"({"text":"a"})", true},
      {R"({"text":""})", false},
      {R"({"text":5})", false},
      {R"({})", false},
      {R"({"text":"a","prefix":5})", false},
      {R"({"text":"a","prefix":"","suffix":""})", true},
      {R"({"text":"a","selectionType":"cursor_before"})", true},
      {R"({"text":"a","selectionType":"cursorBefore"})", false},
      {R"({"text":"a","selectionType":null})", false},
      {R"({"text":"a","other":1})", true},  // other keys are the caller's business
      {R"({"text":")" + longest + R"("})", true},
      {R"({"text":")" + longest + R"(a"})", false},
      // A character outside the basic plane counts two units.
      {R"({"text":")" + std::string(65534, 'a') + "\xF0\x9F\x98\x80\"}", true},
      {R"({"text":")" + std::string(65535, 'a') + "\xF0\x9F\x98\x80\"}", false},
      {R"({"text":"a","suffix":")" + longest + "a\"}", false},
  };
  for (const auto& [text, accepted] : cases) EXPECT_EQ(decodedSelection(text).has_value(), accepted) << text.substr(0, 80);
  const auto plain = decodedSelection(R"({"text":"Hello"})");
  EXPECT_EQ(plain, (ComputerTextSelection{"Hello", std::nullopt, std::nullopt, ComputerTextSelection::Kind::text}));
}

TEST(ComputerTextSelection, MatchRanges) {
  struct Case {
    std::string element;
    ComputerTextSelection selection;
    std::vector<Range> ranges;
  };
  using Kind = ComputerTextSelection::Kind;
  const Case cases[] = {
      {"aaaa", {"aa", {}, {}, Kind::text}, {{0, 2}, {1, 2}}},
      {"Hello   world", {"Hello world", {}, {}, Kind::text}, {{0, 13}}},
      {"  Hello", {"Hello", {}, {}, Kind::text}, {{2, 5}}},
      {"a\n\nb", {"a\n\nb", {}, {}, Kind::text}, {{0, 4}}},
      {"one two one", {"one", std::string("two "), {}, Kind::text}, {{8, 3}}},
      {"one two one", {"one", {}, std::string(" two"), Kind::text}, {{0, 3}}},
      {"one two one", {"one", std::string("x"), {}, Kind::text}, {}},
      {"abc", {"abcd", {}, {}, Kind::text}, {}},
      // A match that ends on a collapsed space covers the whole gap.
      {"a \t b", {"a ", {}, {}, Kind::text}, {{0, 4}}},
      // UTF-16 units: the emoji before the match counts two.
      {"\xF0\x9F\x98\x80 x", {"x", {}, {}, Kind::text}, {{3, 1}}},
      {"\xF0\x9F\x98\x80x", {"x", std::string("\xF0\x9F\x98\x80"), {}, Kind::text}, {{2, 1}}},
      // No-break space is white space as well.
      {"a\xC2\xA0\xC2\xA0" "b", {"a b", {}, {}, Kind::text}, {{0, 4}}},
  };
  for (const auto& [element, selection, ranges] : cases) {
    EXPECT_EQ(selection.matchRanges(element), ranges) << element << " / " << selection.text;
  }
}

TEST(ComputerVisibleTextMapping, CollapsesRunsOfWhiteSpace) {
  const auto mapping = ComputerVisibleTextMapping::of(u"  ab \n c ");
  EXPECT_EQ(mapping.text, u"ab c");
  using Segment = ComputerVisibleTextMapping::Segment;
  EXPECT_EQ(mapping.segments, (std::vector<Segment>{{{0, 2}, {2, 2}}, {{2, 1}, {4, 3}}, {{3, 1}, {7, 1}}}));
  EXPECT_TRUE(ComputerVisibleTextMapping::of(u" \n ").segments.empty());
  EXPECT_EQ(mapping.sourceRange({1, 2}), (Range{3, 4}));
  EXPECT_EQ(mapping.sourceRange({3, 2}), std::nullopt);
}

}  // namespace
}  // namespace wayfern
