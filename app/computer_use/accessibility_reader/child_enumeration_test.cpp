#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/accessibility_reader/reader_fixture.hpp"

namespace wayfern {
namespace {

using Evidence = MacOSComputerChildVisibilityEvidence;

class ChildEnumerationTest : public ReaderFixture {
 protected:
  // A list with `count` rows.
  std::pair<Element, std::vector<Element>> list(std::size_t count) {
    const auto parent = element("AXList");
    std::vector<Element> rows;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(element("AXRow"));
    accessibility.setAttribute(parent, "AXChildren", Value::elements(rows));
    return {parent, rows};
  }
  static std::vector<std::int64_t> indices(const MacOSComputerChildSelection& selection) {
    std::vector<std::int64_t> result;
    for (const auto& child : selection.children) result.push_back(child.index);
    return result;
  }
  static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> result;
    for (auto i = from; i < to; ++i) result.push_back(i);
    return result;
  }
};

struct LargeListCase {
  std::string name;
  std::size_t children;
  bool observing;
  std::size_t listed;
  bool incomplete;
  std::size_t rangedCalls;
  bool traversalLimited;
};

TEST_F(ChildEnumerationTest, LargeListsAreReadInChunksOfAHundredWithinAnObservationOnly) {
  const std::vector<LargeListCase> cases{
      {"100 children: plain reads", 100, true, 100, false, 0, false},
      {"101 children: two chunks", 101, true, 101, false, 2, false},
      {"5000 children: capped", 5000, true, 4096, true, 41, true},
      {"5000 children without diagnostics: plain reads", 5000, false, 5000, false, 0, false},
  };
  for (const auto& testCase : cases) {
    const auto [parent, rows] = list(testCase.children);
    const auto ranged = accessibility.callCount(Call::copyAttributeValues);
    const auto reader = testCase.observing ? observingReader() : plainReader();
    const auto selection = reader.readChildren(parent);
    ASSERT_TRUE(selection) << testCase.name;
    EXPECT_EQ(selection->children.size(), testCase.listed) << testCase.name;
    EXPECT_EQ(selection->incomplete, testCase.incomplete) << testCase.name;
    EXPECT_EQ(accessibility.callCount(Call::copyAttributeValues) - ranged, testCase.rangedCalls) << testCase.name;
    EXPECT_EQ(indices(*selection), range(0, static_cast<std::int64_t>(testCase.listed))) << testCase.name;
    EXPECT_TRUE(std::ranges::all_of(selection->children,
                                    [](const auto& child) { return child.visibilityEvidence == Evidence::filteredChildren; }))
        << testCase.name;
    if (testCase.observing) {
      EXPECT_EQ(diagnostics->traversalLimited(), testCase.traversalLimited) << testCase.name;
      EXPECT_EQ(diagnostics->incompleteValue(), testCase.traversalLimited) << testCase.name;
    }
  }
}

TEST_F(ChildEnumerationTest, VisibleRowsOfALargeListAreFoundByScanningChunks) {
  const auto [parent, rows] = list(500);
  accessibility.setAttribute(parent, "AXVisibleRows",
                             Value::elements(std::vector<Element>(rows.begin() + 200, rows.begin() + 220)));
  const auto selection = observingReader().readChildren(parent);
  ASSERT_TRUE(selection);
  EXPECT_EQ(indices(*selection), range(200, 220));
  EXPECT_TRUE(selection->incomplete);
  EXPECT_TRUE(std::ranges::all_of(selection->children,
                                  [](const auto& child) { return child.visibilityEvidence == Evidence::visibleChildren; }));
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeValues), 3u) << "the scan stops once every visible row is found";
  EXPECT_TRUE(diagnostics->traversalLimited() == false);
}

TEST_F(ChildEnumerationTest, AtMost4096VisibleRowsAreMatchedAndTheCapLimitsTheObservation) {
  const auto [parent, rows] = list(5000);
  accessibility.setAttribute(parent, "AXVisibleRows", Value::elements(rows));
  const auto selection = observingReader().readChildren(parent);
  ASSERT_TRUE(selection);
  EXPECT_EQ(indices(*selection), range(0, 4096));
  EXPECT_TRUE(selection->incomplete);
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeValues), 41u) << "the scan ends once the matched rows are found";
  EXPECT_TRUE(diagnostics->traversalLimited());
  EXPECT_EQ(diagnostics->rangedElementCount(), 4100) << "every chunk scanned kept for later reads";
}

struct SmallListCase {
  std::string name;
  std::optional<std::vector<std::size_t>> visibleRows;  // indices into the rows; nullopt: no such attribute
  bool strangerVisible;                                 // the visible list holds an element not among the children
  std::vector<std::int64_t> allIndices;
  Evidence allEvidence;
  bool allIncomplete;
};

TEST_F(ChildEnumerationTest, TheAllChildrenVariantPrefersTheApplicationsVisibleList) {
  const std::vector<SmallListCase> cases{
      {"no visible list", std::nullopt, false, {0, 1, 2, 3}, Evidence::filteredChildren, false},
      {"visible rows", std::vector<std::size_t>{2, 1}, false, {2, 1}, Evidence::visibleChildren, false},
      {"empty visible rows", std::vector<std::size_t>{}, false, {}, Evidence::visibleChildren, false},
      {"a stranger among the visible", std::vector<std::size_t>{1}, true, {0, 1, 2, 3}, Evidence::filteredChildren, false},
  };
  for (const auto& testCase : cases) {
    const auto [parent, rows] = list(4);
    if (testCase.visibleRows) {
      std::vector<Element> visible;
      for (const auto index : *testCase.visibleRows) visible.push_back(rows[index]);
      if (testCase.strangerVisible) visible.push_back(element("AXRow"));
      accessibility.setAttribute(parent, "AXVisibleRows", Value::elements(visible));
    }
    const auto selection = plainReader().readChildren(parent);
    ASSERT_TRUE(selection) << testCase.name;
    EXPECT_EQ(indices(*selection), testCase.allIndices) << testCase.name;
    EXPECT_EQ(selection->incomplete, testCase.allIncomplete) << testCase.name;
    for (const auto& child : selection->children) {
      EXPECT_EQ(child.visibilityEvidence, testCase.allEvidence) << testCase.name;
      EXPECT_EQ(child.element, rows[static_cast<std::size_t>(child.index)]) << testCase.name;
    }
  }
}

TEST_F(ChildEnumerationTest, TheVisibleVariantKeepsEveryChildAndMarksTheUnlisted) {
  const auto [parent, rows] = list(3);
  accessibility.setAttribute(parent, "AXVisibleChildren", Value::elements({rows[1]}));
  const auto selection = plainReader().readVisibleChildren(parent);
  ASSERT_TRUE(selection);
  EXPECT_EQ(indices(*selection), (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(selection->children[0].visibilityEvidence, Evidence::unfilteredChildren);
  EXPECT_EQ(selection->children[1].visibilityEvidence, Evidence::visibleChildren);
  EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues), 1u) << "one call for the three lists";

  accessibility.setAttribute(parent, "AXChildren", Value::string("rows"));
  EXPECT_EQ(plainReader().readVisibleChildren(parent).error(), valueInvalid(Attribute::children));
  const auto observed = observingReader().readVisibleChildren(parent);
  ASSERT_TRUE(observed);
  EXPECT_TRUE(observed->children.empty());
  EXPECT_TRUE(observed->incomplete);
  EXPECT_EQ(diagnostics->coverageStopReason(), ComputerSearchCoverageStopReason::childrenReadFailed);
}

TEST_F(ChildEnumerationTest, UnreadableChildrenMakeAnEmptyIncompleteListUntilTheTargetChanges) {
  const auto [parent, rows] = list(2);
  accessibility.setAttribute(parent, "AXChildren", Value::string("rows"));
  const auto reader = observingReader();
  const auto selection = reader.readChildren(parent);
  ASSERT_TRUE(selection);
  EXPECT_EQ(*selection, (MacOSComputerChildSelection{{}, true}));
  EXPECT_EQ(diagnostics->coverageStopReason(), ComputerSearchCoverageStopReason::childrenReadFailed);
  accessibility.setAttribute(parent, "AXChildren", Value::elements(rows));
  EXPECT_EQ(reader.readChildren(parent).value(), (MacOSComputerChildSelection{{}, true})) << "cached";
  announceChange();
  EXPECT_EQ(reader.readChildren(parent).value().children.size(), 2u);
  EXPECT_EQ(diagnostics->coverageStopReason(), ComputerSearchCoverageStopReason::accessibilityReadIncomplete);
}

TEST_F(ChildEnumerationTest, ASecondReadInOneObservationCallsNothingUntilTheTargetChanges) {
  const auto [parent, rows] = list(250);
  const auto reader = observingReader();
  ASSERT_TRUE(reader.readChildren(parent));
  ASSERT_TRUE(reader.readVisibleChildren(parent));
  const auto calls = accessibility.callCount(parent);
  EXPECT_EQ(reader.readChildren(parent).value().children.size(), 250u);
  EXPECT_EQ(reader.readVisibleChildren(parent).value().children.size(), 250u);
  EXPECT_EQ(accessibility.callCount(parent), calls);
  announceChange();
  ASSERT_TRUE(reader.readChildren(parent));
  EXPECT_GT(accessibility.callCount(parent), calls);
}

TEST_F(ChildEnumerationTest, AChunkThatFailsEndsTheListIncompleteAndApiDisabledFails) {
  const auto reader = observingReader();
  const auto [broken, brokenRows] = list(300);
  accessibility.failNextCalls(Call::copyAttributeValues, Error::cannotComplete, 1);
  const auto selection = reader.readChildren(broken);
  ASSERT_TRUE(selection);
  EXPECT_TRUE(selection->incomplete);
  EXPECT_TRUE(selection->children.empty());
  EXPECT_EQ(diagnostics->unavailableAttributes().at("children"), 1);

  const auto [denied, deniedRows] = list(300);
  accessibility.failNextCalls(Call::copyAttributeValues, Error::apiDisabled, 1);
  EXPECT_EQ(reader.readChildren(denied).error(), readFailed(Attribute::children, AccessibilityFailureCode::Case::apiDisabled));

  const auto [refusing, refusingRows] = list(300);
  accessibility.failNextCalls(Call::copyAttributeValues, Error::attributeUnsupported, 1);
  EXPECT_EQ(reader.readChildren(refusing).value().children.size(), 300u) << "a refused first chunk falls back to the plain read";
}

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace {

TEST_F(ChildEnumerationTest, ChildListsReadAheadAnswerAsTheirReadsWithoutAskingAgain) {
  struct Case {
    std::string name;
    std::size_t children;
    bool hidden;
    bool listsReadAhead;  // the second call, for the visible lists
  };
  const Case cases[] = {
      {"a few children: the lists are read ahead", 3, false, true},
      {"no children: nothing more to ask", 0, false, false},
      {"a hidden parent is not visited, so not asked", 3, true, false},
      {"more than a chunk: its chunks come from the list read ahead", 101, false, false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const auto [parent, rows] = list(entry.children);
    if (entry.hidden) accessibility.setAttribute(parent, "AXHidden", Value::boolean(true));
    const auto expected = observingReader().readVisibleChildren(parent);
    ASSERT_TRUE(expected);

    const auto reader = observingReader();
    const std::vector<std::string> names{"AXHidden", "AXChildren"};
    reader.readAhead(std::vector{parent}, names);
    const auto multiple = accessibility.callCount(Call::copyMultipleAttributeValues);
    reader.readChildListsAhead(std::vector{parent});
    EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues) - multiple, entry.listsReadAhead ? 1u : 0u);

    const auto counts = accessibility.callCount(Call::getAttributeValueCount);
    const auto ranged = accessibility.callCount(Call::copyAttributeValues);
    const auto calls = accessibility.callCount(parent);
    const auto selection = reader.readVisibleChildren(parent);
    ASSERT_TRUE(selection);
    EXPECT_EQ(indices(*selection), indices(*expected));
    EXPECT_EQ(selection->incomplete, expected->incomplete);
    EXPECT_EQ(accessibility.callCount(Call::getAttributeValueCount), counts) << "the list read ahead tells its size";
    EXPECT_EQ(accessibility.callCount(Call::copyAttributeValues), ranged) << "and holds its chunks";
    if (entry.listsReadAhead || entry.children == 0) {
      EXPECT_EQ(accessibility.callCount(parent), calls) << "the lists came from the cache";
    }
  }
}

}  // namespace
}  // namespace wayfern
