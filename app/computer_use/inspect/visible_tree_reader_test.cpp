#include "app/computer_use/inspect/visible_tree_reader.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/inspect/simulated_window_fixture.hpp"

namespace wayfern {
namespace {

class VisibleTreeReaderTest : public SimulatedWindowFixture {
 protected:
  InspectResult<MacOSComputerVisibleTree> read() {
    const MacOSComputerVisibleTreeReader reader{.windowResolver = &resolver, .scopedRootResolver = {}};
    return reader.read({kWindow, kTarget}, std::nullopt, {accessibility, clock, {}, std::nullopt});
  }
  static std::vector<std::string> ids(const MacOSComputerVisibleTree& tree) {
    std::vector<std::string> out;
    for (const auto& candidate : tree.candidates) out.push_back(candidate.id);
    return out;
  }

};

TEST_F(VisibleTreeReaderTest, VisibleChildrenAreVisitedFirstUnderTheirOwnIndices) {
  auto list = element("AXList");
  place(list, {100, 200, 500, 500});
  std::vector<Element> rows;
  for (int i = 0; i < 20; ++i) rows.push_back(titled("AXButton", "Row " + std::to_string(i)));
  accessibility.setAttribute(list, "AXChildren", Value::elements(rows));
  accessibility.setAttribute(list, "AXVisibleChildren", Value::elements({rows.begin() + 5, rows.begin() + 10}));
  setChildren(window, {list});
  const auto tree = read();
  ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
  std::vector<std::string> expected;
  for (int i : {5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) expected.push_back("0/0/" + std::to_string(i));
  auto got = ids(*tree);
  std::erase(got, "0/0");  // the list itself, when kept
  EXPECT_EQ(got, expected);
}

TEST_F(VisibleTreeReaderTest, DepthLimit) {
  struct Case {
    std::string name;
    bool deepestHasChild;
    bool truncated;
  };
  for (const auto& entry : {Case{"a leaf at depth 64 is read", false, false},
                            Case{"a child below depth 64 stops the walk", true, true}}) {
    SCOPED_TRACE(entry.name);
    auto parent = window;
    Element deepest;
    for (int depth = 1; depth <= 64; ++depth) {
      deepest = titled("AXButton", "Level " + std::to_string(depth));
      accessibility.setAttribute(parent, "AXChildren", Value::elements({deepest}));
      parent = deepest;
    }
    if (entry.deepestHasChild) accessibility.setAttribute(deepest, "AXChildren", Value::elements({titled("AXButton", "Below")}));
    const auto tree = read();
    ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
    EXPECT_EQ(tree->candidates.size(), 64u);
    EXPECT_EQ(tree->truncated, entry.truncated);
    EXPECT_EQ(tree->coverageStopReason, std::nullopt);
  }
}

TEST_F(VisibleTreeReaderTest, UnreadableElementsAreSkipped) {
  auto broken = titled("AXButton", "Broken");
  accessibility.setAttributeError(broken, "AXRole", platform::AccessibilityError::illegalArgument);
  auto fine = titled("AXButton", "Fine");
  setChildren(window, {broken, fine});
  const auto tree = read();
  ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
  EXPECT_EQ(ids(*tree), std::vector<std::string>{"0/1"});
  // The gap is told: the tree is incomplete and the evidence names what could not be read.
  EXPECT_TRUE(tree->truncated);
  EXPECT_TRUE(tree->observationEvidence.has_value());
}

TEST_F(VisibleTreeReaderTest, AChildListThatCannotBeReadCutsCoverage) {
  auto group = titled("AXButton", "Holder");
  accessibility.setAttributeError(group, "AXChildren", platform::AccessibilityError::failure);
  setChildren(window, {group, titled("AXButton", "After")});
  const auto tree = read();
  ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
  EXPECT_EQ(ids(*tree), (std::vector<std::string>{"0/0", "0/1"}));
  EXPECT_TRUE(tree->truncated);
  EXPECT_EQ(tree->coverageStopReason, ComputerSearchCoverageStopReason::childrenReadFailed);
}

TEST_F(VisibleTreeReaderTest, AnOpenMenuOrASheetIsReadAlone) {
  struct Case {
    std::string name;
    bool menuOpen;
    bool sheetShown;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      // A menu without a frame is closed: nothing below it is read.
      {"window, then menu bar", false, false, {"0/0", "0/1", "0/1/0", "m/0", "m/1"}},
      {"open menu only", true, true, {"m/1", "m/1/0/0"}},
      {"sheet only", false, true, {"0/1", "0/1/0"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    auto sheet = element("AXSheet");
    place(sheet, entry.sheetShown ? platform::DesktopRect{150, 250, 300, 200} : platform::DesktopRect{150, 250, 0, 0});
    setChildren(sheet, {titled("AXButton", "Save")});
    setChildren(window, {titled("AXButton", "Behind"), sheet});
    auto menuBar = element("AXMenuBar");
    auto file = titled("AXMenuBarItem", "File");
    auto edit = titled("AXMenuBarItem", "Edit");
    auto menu = element("AXMenu");
    place(menu, entry.menuOpen ? platform::DesktopRect{120, 220, 100, 80} : platform::DesktopRect{120, 220, 0, 0});
    setChildren(menu, {titled("AXMenuItem", "Undo")});
    setChildren(edit, {menu});
    setChildren(menuBar, {file, edit});
    accessibility.setAttribute(application, "AXMenuBar", Value::element(menuBar));
    const auto tree = read();
    ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
    EXPECT_EQ(ids(*tree), entry.ids);
  }
}

TEST_F(VisibleTreeReaderTest, WhatIsNotDrawnIsNeitherReadNorKept) {
  // A menu bar inside the window with a menu whose items GTK 3 keeps in the tree while the menu is
  // closed, placed where nothing is drawn; an open menu's submenu stays closed.
  const platform::DesktopRect notDrawn{-2147483328, -2147483369, 1, 1};
  struct Case {
    std::string name;
    bool menuOpen;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"closed menu", false, {"0/0/0", "0/1/0", "0/1/1"}},
      {"open menu", true, {"0/0/0", "0/0/0/0", "0/0/0/1", "0/1/0", "0/1/1"}},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    auto menuBar = element("AXMenuBar");
    place(menuBar, {100, 200, 800, 25});
    auto file = titled("AXMenu", "File", {100, 200, 40, 25});
    auto newItem = titled("AXMenuItem", "New", entry.menuOpen ? platform::DesktopRect{100, 225, 200, 25} : notDrawn);
    auto recent = titled("AXMenu", "Open Recent", entry.menuOpen ? platform::DesktopRect{100, 250, 200, 25} : notDrawn);
    auto clear = titled("AXMenuItem", "Clear History", notDrawn);
    setChildren(recent, {clear});
    accessibility.setAttribute(recent, "AXVisibleChildren", Value::elements({}));
    setChildren(file, {newItem, recent});
    setChildren(menuBar, {file});
    // The document: one line shown, one scrolled far below, one in a page not shown.
    auto document = element("AXScrollArea");
    place(document, {100, 225, 800, 575});
    auto shown = titled("AXStaticText", "Quokka lantern parade", {110, 230, 200, 20});
    auto below = titled("AXStaticText", "Marmoset violin harbour", {110, 60000, 200, 20});
    auto hidden = titled("AXStaticText", "Unseen page", notDrawn);
    setChildren(document, {shown, below, hidden});
    setChildren(window, {menuBar, document});

    const auto tree = read();
    ASSERT_TRUE(tree) << ::testing::PrintToString(tree.error());
    auto got = ids(*tree);
    std::erase_if(got, [](const std::string& id) { return id == "0/0" || id == "0/1"; });  // the bar and the area
    EXPECT_EQ(got, entry.ids);
    for (const auto& candidate : tree->candidates) {
      const bool offscreen = candidate.id == "0/1/1";
      EXPECT_EQ(candidate.visibility == MacOSComputerElementVisibility::offscreen, offscreen) << candidate.id;
    }
    // The child lists of a closed submenu are not asked for.
    if (!entry.menuOpen) {
      EXPECT_EQ(accessibility.attributeReadCount(recent, "AXVisibleChildren"), 0u);
    }
  }
}

}  // namespace
}  // namespace wayfern
