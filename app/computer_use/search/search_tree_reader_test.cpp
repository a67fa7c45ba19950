// The search tree read of a simulated window: breadth-first order with the menu bar last, elements of
// other windows, lists that keep their offscreen rows, children a parent does not list as shown, the
// visit budget, the read's deadline and fresh facts of an element of the read.
#include "app/computer_use/search/search_tree_reader.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/search/testing/simulated_search_window.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class SearchTreeReaderTest : public testing::SimulatedSearchWindow {
 protected:
  Element button(const std::string& title, platform::DesktopRect frame = {120, 220, 60, 20}) {
    auto made = element("AXButton");
    accessibility.setAttribute(made, "AXTitle", Value::string(title));
    accessibility.setActions(made, {"AXPress"});
    place(made, frame);
    return made;
  }
  Element group(const std::vector<Element>& children, platform::DesktopRect frame = {110, 210, 500, 400}) {
    auto made = element("AXGroup");
    place(made, frame);
    accessibility.setAttribute(made, "AXChildren", Value::elements(children));
    return made;
  }
  InspectResult<MacOSComputerSearchTreeRead> read(std::optional<foundation::Clock::TimePoint> deadline = std::nullopt,
                                                  std::optional<std::string> scope = std::nullopt) {
    std::optional<ComputerAccessibilityElementID> scopeID;
    if (scope) scopeID = ComputerAccessibilityElementID::parse(*scope);
    return reader.read(kWindow, scopeID, deadline, {accessibility, desktop, clock, {}});
  }
  static std::vector<std::string> readIDs(const MacOSComputerSearchTreeRead& read) {
    std::vector<std::string> out;
    for (const auto& candidate : read.tree.candidates) out.push_back(candidate.id);
    return out;
  }

  MacOSComputerSearchTreeReader reader{&windowResolver, &elementResolver};
};

TEST_F(SearchTreeReaderTest, ReadsBreadthFirstWithTheMenuBarLastAndKeepsTheLiveElements) {
  const auto inner = button("Inner", {130, 230, 40, 20});
  setWindowChildren({group({inner}), button("Top", {300, 300, 40, 20})});
  const auto menuBar = element("AXMenuBar");
  const auto file = element("AXMenuBarItem");
  accessibility.setAttribute(file, "AXTitle", Value::string("File"));
  accessibility.setActions(file, {"AXPress"});
  place(file, {0, 0, 40, 20});
  accessibility.setAttribute(menuBar, "AXChildren", Value::elements({file}));
  accessibility.setAttribute(application, "AXMenuBar", Value::element(menuBar));

  const auto result = read();
  ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
  // Siblings before children; the group is a candidate until the fold dissolves it.
  EXPECT_EQ(readIDs(*result), (std::vector<std::string>{"0/0", "0/1", "0/0/0", "m/0"}));
  EXPECT_EQ(result->tree.windowFrame, kWindowFrame);
  EXPECT_EQ(result->tree.processID, kTarget);
  EXPECT_FALSE(result->tree.truncated);
  EXPECT_FALSE(result->tree.observationEvidence);
  EXPECT_EQ(result->elementsByID.at("0/0/0"), inner);

  // Facts of an element of the read come fresh; an id the read does not hold costs no call.
  accessibility.setAttribute(inner, "AXTitle", Value::string("Renamed"));
  const auto facts = result->readFacts("0/0/0");
  ASSERT_TRUE(facts && *facts);
  EXPECT_EQ((*facts)->title, "Renamed");
  const auto calls = accessibility.callCount(application);
  EXPECT_EQ(result->readFacts("0/9"), InspectResult<std::optional<MacOSComputerElementFacts>>(std::nullopt));
  EXPECT_EQ(accessibility.callCount(application), calls);
}

TEST_F(SearchTreeReaderTest, SkipsElementsOfOtherWindowsAndListsThemOnce) {
  const auto other = element("AXWindow");
  accessibility.setWindowNumber(other, 88);
  const auto popover = button("Elsewhere");
  accessibility.setAttribute(popover, "AXWindow", Value::element(other));
  const auto again = button("Elsewhere too");
  accessibility.setAttribute(again, "AXWindow", Value::element(other));
  setWindowChildren({popover, again, button("Here")});
  const auto result = read();
  ASSERT_TRUE(result);
  EXPECT_EQ(readIDs(*result), std::vector<std::string>{"0/2"});
  EXPECT_EQ(result->tree.relatedWindowIDs, std::vector<std::uint32_t>{88});
}

TEST_F(SearchTreeReaderTest, ListsKeepTheirOffscreenRowsWhileGroupsDropWhatLiesOutside) {
  const auto list = element("AXList");
  place(list, {120, 250, 300, 100});
  accessibility.setAttribute(list, "AXChildren",
                             Value::elements({button("Row 1", {120, 250, 300, 20}), button("Row 40", {120, 1050, 300, 20})}));
  const auto clipped = group({button("Below the group", {120, 1500, 60, 20})}, {110, 500, 100, 100});
  setWindowChildren({list, clipped});
  const auto result = read();
  ASSERT_TRUE(result);
  // The button below the group lies outside the window: dropped.
  EXPECT_EQ(readIDs(*result), (std::vector<std::string>{"0/0", "0/1", "0/0/0", "0/0/1"}));
  EXPECT_EQ(result->tree.candidates[3].visibility, MacOSComputerElementVisibility::offscreen);
}

// A long list whose application lists only the rows in view as visible, and places the others where it
// puts what it does not draw (GTK 3): every row is read, those out of view as offscreen, none missing.
TEST_F(SearchTreeReaderTest, ReadsEveryRowOfALongListThatListsOnlyTheRowsInView) {
  constexpr int kRows = 300;
  constexpr int kInView = 4;
  const auto table = element("AXTable");
  place(table, {120, 250, 300, 100});
  std::vector<Element> rows;
  for (int row = 0; row < kRows; ++row) {
    auto cell = element("AXCell");
    accessibility.setAttribute(cell, "AXValue", Value::string("Row " + std::to_string(row + 1)));
    accessibility.setActions(cell, {"AXPick"});
    place(cell, row < kInView ? platform::DesktopRect{120, 250.0 + 21 * row, 300, 21}
                              : platform::DesktopRect{-2147483648.0, -2147483648.0, 300, 21});
    rows.push_back(cell);
  }
  accessibility.setAttribute(table, "AXChildren", Value::elements(rows));
  accessibility.setAttribute(table, "AXVisibleChildren", Value::elements({rows.begin(), rows.begin() + kInView}));
  // What the toolkit does not draw and is no row stays out: no scroll shows it.
  const auto hidden = button("Hidden", {-2147483648.0, -2147483648.0, 60, 20});
  setWindowChildren({table, group({hidden})});

  const auto result = read();
  ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
  EXPECT_FALSE(result->tree.truncated);
  const auto ids = readIDs(*result);
  EXPECT_EQ(std::ranges::count_if(ids, [](const std::string& id) { return id.starts_with("0/0/"); }), kRows);
  EXPECT_EQ(std::ranges::find(ids, "0/1/0"), ids.end()) << "the hidden button was read";
  const auto far = std::ranges::find(result->tree.candidates, std::string("0/0/249"), &MacOSComputerElementCandidate::id);
  ASSERT_NE(far, result->tree.candidates.end());
  EXPECT_EQ(far->visibility, MacOSComputerElementVisibility::offscreen);
  EXPECT_EQ(result->elementsByID.at("0/0/249"), rows[249]);
}

struct UnlistedChildCase {
  std::string name;
  std::string containerRole;
  bool listedShown;                                 // the container lists its child among its visible children
  std::optional<platform::DesktopRect> childFrame;  // none: a child without area
  bool reached;
};

// A parent's list of shown children is a hint, as in an observation: a child it leaves out is still read
// and judged by its own frame.
TEST_F(SearchTreeReaderTest, ReadsTheTextUnderChildrenTheirParentDoesNotListAsShown) {
  constexpr platform::DesktopRect kInside{120, 260, 300, 200};
  constexpr platform::DesktopRect kNotDrawn{-2147483648.0, -2147483648.0, 300, 200};
  const std::vector<UnlistedChildCase> cases = {
      {"a tab page without area the tab group does not list", "AXTabGroup", false, std::nullopt, true},
      {"a page the tab group lists", "AXTabGroup", true, kInside, true},
      {"a child the group does not list but shows", "AXGroup", false, kInside, true},
      {"a child the toolkit does not draw", "AXGroup", false, kNotDrawn, false},
      {"a child outside the window", "AXGroup", false, platform::DesktopRect{120, 1500, 300, 200}, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto text = element("AXTextArea");
    accessibility.setAttribute(text, "AXValue", Value::string("notes kept by a real application\n"));
    const auto scroll = element("AXScrollArea");
    accessibility.setAttribute(scroll, "AXChildren", Value::elements({text}));
    const auto page = element("AXRadioButton");
    accessibility.setAttribute(page, "AXChildren", Value::elements({scroll}));
    if (testCase.childFrame) {
      place(page, *testCase.childFrame);
      place(scroll, *testCase.childFrame);
      place(text, *testCase.childFrame);
    } else {
      place(scroll, kInside);
      place(text, kInside);
    }
    const auto container = element(testCase.containerRole);
    place(container, {110, 230, 600, 400});
    accessibility.setAttribute(container, "AXChildren", Value::elements({page}));
    accessibility.setAttribute(container, "AXVisibleChildren",
                               Value::elements(testCase.listedShown ? std::vector<Element>{page} : std::vector<Element>{}));
    setWindowChildren({container});

    const auto result = read();
    ASSERT_TRUE(result) << ::testing::PrintToString(result.error());
    const auto ids = readIDs(*result);
    EXPECT_EQ(std::ranges::find(ids, "0/0/0/0/0") != ids.end(), testCase.reached) << ::testing::PrintToString(ids);
    EXPECT_FALSE(result->tree.truncated);
  }
}

TEST_F(SearchTreeReaderTest, StopsAtTheVisitBudgetAndAtItsDeadlineWithAPartialTree) {
  std::vector<Element> many;
  for (int index = 0; index < 5000; ++index) many.push_back(button("B" + std::to_string(index)));
  setWindowChildren(many);
  const auto limited = read();
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->tree.candidates.size(), 4096u);
  EXPECT_TRUE(limited->tree.truncated);
  EXPECT_EQ(limited->tree.coverageStopReason, ComputerSearchCoverageStopReason::traversalLimitReached);

  // Each call takes 10 ms: a deadline 3 s away gives part of the window; one 60 s away is cut to 10 s.
  accessibility.setCallLatency(kTarget, 10ms);
  for (const auto away : {3s, 60s}) {
    const auto started = clock.now();
    const auto partial = read(clock.now() + away);
    ASSERT_TRUE(partial) << ::testing::PrintToString(partial.error());
    EXPECT_TRUE(partial->tree.truncated);
    EXPECT_EQ(partial->tree.coverageStopReason, ComputerSearchCoverageStopReason::timeBudgetReached);
    EXPECT_FALSE(partial->tree.candidates.empty());
    EXPECT_EQ(partial->reader.deadline, started + std::min<foundation::Clock::Duration>(away, 10s));
  }
  // A deadline already passed reads nothing.
  const auto none = read(clock.now());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ComputerInspectFailure::Case::deadlineExceeded);
}

TEST_F(SearchTreeReaderTest, AScopedReadStartsAtItsElement) {
  const auto list = element("AXList");
  place(list, {120, 250, 300, 100});
  accessibility.setAttribute(list, "AXChildren", Value::elements({button("Row 1", {120, 250, 300, 20})}));
  setWindowChildren({button("Outside"), list});
  const auto result = read(std::nullopt, "0/1");
  ASSERT_TRUE(result);
  EXPECT_EQ(readIDs(*result), (std::vector<std::string>{"0/1", "0/1/0"}));
  const auto missing = read(std::nullopt, "0/7");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ComputerInspectFailure::Case::elementUnavailable);
}

}  // namespace
}  // namespace wayfern
