// Matching of query texts against the candidates of a read tree: folding, exact before containing, the
// token rule, and the cap of 32 matches.
#include "app/computer_use/search/search_matching.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/search/testing/search_tree_builder.hpp"

namespace wayfern {
namespace {

using SearchMatchKind = ComputerSearchMatchKind;
using SearchMatchKinds = std::map<std::string, ComputerSearchMatchKind, std::less<>>;

TEST(SearchMatching, NormalisationFoldsCaseAccentsWidthAndWhiteSpace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Save   As\n", "save as"},
      {"Caf\u00E9 cr\u00E8me", "cafe creme"},
      {"CAFE\u0301", "cafe"},
      {"\uFF33\uFF41\uFF56\uFF45\u3000\uFF21\uFF53", "save as"},  // full width, ideographic space
      {"\uFF76\uFF9E", "\u30AB"},                                  // half-width katakana ga: its mark is a diacritic
      {"Stra\u00DFe", "strasse"},
      {"\u0130stanbul", "istanbul"},
      {"\u00A0\u2003", ""},
      {"Row 150", "row 150"},
  };
  for (const auto& [text, folded] : cases) EXPECT_EQ(normalizeSearchText(text), folded) << text;
}

struct SearchMatchCase {
  std::string name;
  std::string query;
  // title and, where given, description of one element, and one descendant text
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> descendant;
  std::optional<SearchMatchKind> expected;
};

TEST(SearchMatching, OneElementMatchesExactlyByContainmentOrNotAtAll) {
  const std::vector<SearchMatchCase> cases = {
      {"same words, other case and spacing", "save  AS", "Save as", {}, {}, SearchMatchKind::exact},
      {"title continues after the words", "save as", "Save as template", {}, {}, SearchMatchKind::contains},
      {"words in the other order", "as save", "Save as template", {}, {}, SearchMatchKind::contains},
      {"one word never uses the token rule", "template save", "Save it", {}, {}, std::nullopt},
      {"tokens split over two texts do not match", "open file", "Open", {}, "file", std::nullopt},
      {"accents ignored", "resume", "R\u00E9sum\u00E9", {}, {}, SearchMatchKind::exact},
      {"full width query", "\uFF32\uFF4F\uFF57 150", "Row 150", {}, {}, SearchMatchKind::exact},
      {"description exact, title containing", "print", "Print document", "Print", {}, SearchMatchKind::exact},
      {"descendant text exact", "row 3", std::nullopt, {}, "Row 3", SearchMatchKind::exact},
      {"blank texts never match", " ", "   ", {}, {}, std::nullopt},
      {"no match", "row 999", "Row 99", {}, {}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testing::SearchTreeBuilder builder;
    const auto index = builder.add("0/0", "AXButton", testCase.title);
    builder.at(index).facts.description = testCase.description;
    if (testCase.descendant) builder.at(index).descendantText.push_back(*testCase.descendant);
    const auto set = MacOSComputerSearchMatchSet::match(testCase.query, builder.tree().candidates);
    SearchMatchKinds expected;
    if (testCase.expected) expected.emplace("0/0", *testCase.expected);
    EXPECT_EQ(set.matchKindsByElementID, expected);
    EXPECT_FALSE(set.truncated);
  }
}

TEST(SearchMatching, ExactMatchesEnterTheSetBeforeContainingOnesUpToThirtyTwo) {
  // 40 matches, of which 5 exact (at the end of the tree): the 5 exact ones and the first 27 others.
  testing::SearchTreeBuilder builder;
  for (int row = 0; row < 35; ++row) builder.add("0/" + std::to_string(row), "AXButton", "Row item " + std::to_string(row));
  for (int row = 35; row < 40; ++row) builder.add("0/" + std::to_string(row), "AXButton", "row ITEM");
  const auto set = MacOSComputerSearchMatchSet::match("row item", builder.tree().candidates);
  EXPECT_TRUE(set.truncated);
  ASSERT_EQ(set.matchKindsByElementID.size(), 32u);
  for (int row = 0; row < 40; ++row) {
    const auto found = set.matchKindsByElementID.find("0/" + std::to_string(row));
    if (row >= 35) {
      EXPECT_EQ(found->second, SearchMatchKind::exact) << row;
    } else if (row < 27) {
      EXPECT_EQ(found->second, SearchMatchKind::contains) << row;
    } else {
      EXPECT_EQ(found, set.matchKindsByElementID.end()) << row;
    }
  }

  testing::SearchTreeBuilder exactly;
  for (int row = 0; row < 32; ++row) exactly.add("0/" + std::to_string(row), "AXButton", "Row");
  EXPECT_FALSE(MacOSComputerSearchMatchSet::match("row", exactly.tree().candidates).truncated);
}

TEST(SearchMatching, EveryQueryHasASetAndAnyMatchIsSeen) {
  testing::SearchTreeBuilder builder;
  builder.add("0/0", "AXButton", "Open");
  const auto sets = matchSearchQueries({{"close"}, {"open"}}, builder.tree().candidates);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_TRUE(sets.at(0).matchKindsByElementID.empty());
  EXPECT_EQ(sets.at(1).matchKindsByElementID, (SearchMatchKinds{{"0/0", SearchMatchKind::exact}}));
  EXPECT_TRUE(hasAnySearchMatch(sets));
  EXPECT_FALSE(hasAnySearchMatch(matchSearchQueries({{"close"}}, builder.tree().candidates)));
}

}  // namespace
}  // namespace wayfern
