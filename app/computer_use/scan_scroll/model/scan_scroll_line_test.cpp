// A scan line's JSON and the column test.
#include "app/computer_use/scan_scroll/model/scan_scroll_line.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(ScanScrollLineTest, JSONCarriesOnlyTheFlagsThatApply) {
  auto row = testing::accessibilityLine("Invoice 2041", 10, 20.5, 300, 18);
  row.contentUnit = true;
  row.associatedContentOutsideRegion = true;
  EXPECT_EQ(*foundation::writeJson(row.jsonValue()),
            R"({"associatedContentOutsideRegion":true,"bounds":{"height":18,"width":300,"x":10,"y":20.5},)"
            R"("source":"accessibility","text":"Invoice 2041","textScope":"intersectingAccessibilityContentUnit"})");
  auto recognised = testing::recognisedLine("Total", 0, 0, 0.75, 40, 10);
  recognised.contentIncomplete = true;
  EXPECT_EQ(*foundation::writeJson(recognised.jsonValue()),
            R"({"bounds":{"height":10,"width":40,"x":0,"y":0},"confidence":0.75,"contentIncomplete":true,)"
            R"("source":"ocr","text":"Total"})");
}

TEST(ScanScrollLineTest, SharesColumnByLeftEdgeOrWideOverlap) {
  struct Case {
    std::string name;
    ComputerWindowLocalBounds a, b;
    bool shares;
  };
  const std::vector<Case> cases = {
      {"left edges 8 apart", {10, 0, 50, 10}, {18, 0, 300, 10}, true},
      {"left edges 8.5 apart, little overlap", {10, 0, 50, 10}, {18.5, 0, 300, 10}, false},
      {"overlap of 0.8 of the wider", {0, 0, 100, 10}, {20, 0, 100, 10}, true},
      {"overlap just under 0.8", {0, 0, 100, 10}, {20.5, 0, 100, 10}, false},
      {"disjoint", {0, 0, 10, 10}, {100, 0, 10, 10}, false},
      {"zero widths far apart", {0, 0, 0, 10}, {50, 0, 0, 10}, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(sharesColumn(testCase.a, testCase.b), testCase.shares);
    EXPECT_EQ(sharesColumn(testCase.b, testCase.a), testCase.shares);
  }
}

}  // namespace
}  // namespace wayfern
