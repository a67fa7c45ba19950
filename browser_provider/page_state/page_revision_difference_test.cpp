#include <gtest/gtest.h>

#include "browser_provider/page_state/page_revision_difference.hpp"

namespace browser_provider {
namespace {

BrowserPageRevisionNode revisionNode(std::int64_t ordinal) {
  return {"element-" + std::to_string(ordinal), ordinal, {"ax", 1, "button", "b"}, {{"ordinal", ordinal}}};
}

TEST(PageRevisionDifference, RemovedElementsAreListedByOrdinalAndCountedByConsecutiveRuns) {
  struct Case {
    std::vector<std::int64_t> removed;
    std::vector<std::string> references;
    std::int64_t lines;
  };
  const Case cases[] = {
      {{}, {}, 0},
      {{9, 4, 3, 5}, {"element-3", "element-4", "element-5", "element-9"}, 2},
      {{0, 2, 4}, {"element-0", "element-2", "element-4"}, 3},
      {{7, 6, 5, 4}, {"element-4", "element-5", "element-6", "element-7"}, 1},
  };
  for (const Case& test : cases) {
    // The previous capture listed the elements in an order unlike their ordinals.
    BrowserPageRevisionState previous;
    for (const std::int64_t ordinal : {9, 1, 4, 0, 3, 7, 2, 5, 6, 8}) {
      previous.orderedIdentities.push_back(std::to_string(ordinal));
      previous.nodes.emplace(std::to_string(ordinal), revisionNode(ordinal));
    }
    std::unordered_map<std::string, BrowserPageRevisionNode> current;
    std::vector<std::string> order;
    for (std::int64_t ordinal = 0; ordinal < 10; ++ordinal) {
      if (std::ranges::find(test.removed, ordinal) != test.removed.end()) continue;
      order.push_back(std::to_string(ordinal));
      current.emplace(std::to_string(ordinal), revisionNode(ordinal));
    }
    const BrowserPageRevisionDifference difference = computeDifference(previous, current, order);
    EXPECT_TRUE(difference.elements.empty());
    EXPECT_EQ(difference.removedElementReferences, test.references);
    EXPECT_EQ(difference.lineCount, test.lines);
  }
}

TEST(PageRevisionDifference, AddedAndChangedElementsCountOneLineEachInCaptureOrder) {
  BrowserPageRevisionState previous;
  previous.orderedIdentities = {"same", "edited"};
  previous.nodes.emplace("same", revisionNode(0));
  previous.nodes.emplace("edited", revisionNode(1));
  BrowserPageRevisionNode edited = revisionNode(1);
  edited.semanticObject.insert_or_assign("ordinal", 1.0);  // a double never equals the integer 1
  std::unordered_map<std::string, BrowserPageRevisionNode> current{{"new", revisionNode(2)}, {"same", revisionNode(0)}, {"edited", edited}};
  // The same member name in another normal form, with an equal value: unchanged.
  BrowserPageRevisionNode renamed = revisionNode(3);
  renamed.semanticObject = {{"cafe\u0301", 1}};
  previous.orderedIdentities.push_back("renamed");
  previous.nodes.emplace("renamed", renamed);
  renamed.semanticObject = {{"caf\u00e9", 1}};
  current.emplace("renamed", renamed);
  const auto difference = computeDifference(previous, current, {"new", "same", "edited", "renamed"});
  ASSERT_EQ(difference.elements.size(), 2u);
  EXPECT_EQ(*difference.elements[0].findString("changeKind"), "added");
  EXPECT_EQ(*difference.elements[0].findString("elementRef"), "element-2");
  EXPECT_EQ(*difference.elements[1].findString("changeKind"), "changed");
  EXPECT_EQ(difference.lineCount, 2);
}

}  // namespace
}  // namespace browser_provider
