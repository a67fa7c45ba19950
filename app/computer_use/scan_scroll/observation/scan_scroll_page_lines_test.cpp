#include "app/computer_use/scan_scroll/observation/scan_scroll_page_lines.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

// A tree of window (100, 200, 800, 600) whose candidates a test adds; frames in screen points.
struct LinesTree {
  LinesTree() {
    tree.windowID = 7;
    tree.processID = 42;
    tree.windowFrame = {100, 200, 800, 600};
  }
  MacOSComputerVisibleTree tree;

  void add(std::string role, std::string title, std::optional<platform::DesktopRect> frame,
           std::optional<platform::DesktopRect> visibleFrame, bool childrenTruncated = false) {
    MacOSComputerElementCandidate candidate;
    candidate.facts.role = std::move(role);
    candidate.facts.title = std::move(title);
    candidate.frame = frame;
    candidate.visibleFrame = visibleFrame;
    candidate.childrenTruncated = childrenTruncated;
    tree.candidates.push_back(std::move(candidate));
  }
};

// The region (0, 100, 400, 200) of the window: screen (100, 300, 400, 200).
constexpr ComputerWindowLocalBounds kRegion{0, 100, 400, 200};

TEST(ScanScrollPageLines, WhichElementsBecomeLines) {
  LinesTree lines;
  lines.add("AXStaticText", "Lower", platform::DesktopRect{110, 360, 100, 20}, platform::DesktopRect{110, 360, 100, 20});
  lines.add("AXRow", "Row  reaching\tout", platform::DesktopRect{100, 280, 400, 40}, platform::DesktopRect{100, 300, 400, 20}, true);
  lines.add("AXStaticText", "Partly outside", platform::DesktopRect{110, 290, 100, 20}, platform::DesktopRect{110, 300, 100, 10});
  lines.add("AXStaticText", " \t ", platform::DesktopRect{110, 400, 100, 20}, platform::DesktopRect{110, 400, 100, 20});
  lines.add("AXList", "Container", platform::DesktopRect{100, 300, 400, 200}, platform::DesktopRect{100, 300, 400, 200});
  lines.add("AXTextArea", "Editor", platform::DesktopRect{110, 420, 100, 20}, platform::DesktopRect{110, 420, 100, 20});
  lines.add("AXButton", "No visible frame", platform::DesktopRect{110, 440, 100, 20}, std::nullopt);
  lines.add("AXStaticText", "Below the region", platform::DesktopRect{110, 520, 100, 20}, platform::DesktopRect{110, 520, 100, 20});

  const auto collected = collectAccessibilityLines(lines.tree, kRegion);
  ASSERT_EQ(collected.size(), 2u);
  // The row first (its frame starts higher), with its whole frame and the flags of a row.
  EXPECT_EQ(collected[0].text, "Row reaching out");
  EXPECT_EQ(collected[0].frame, (ComputerWindowLocalBounds{0, 80, 400, 40}));
  EXPECT_TRUE(collected[0].contentUnit);
  EXPECT_TRUE(collected[0].associatedContentOutsideRegion);
  EXPECT_TRUE(collected[0].contentIncomplete);
  EXPECT_EQ(collected[1].text, "Lower");
  EXPECT_EQ(collected[1].frame, (ComputerWindowLocalBounds{10, 160, 100, 20}));
  EXPECT_FALSE(collected[1].contentUnit);
  EXPECT_FALSE(collected[1].associatedContentOutsideRegion);
  EXPECT_EQ(collected[1].source, "accessibility");
  EXPECT_FALSE(collected[1].confidence);

  // Every element whose visible frame meets the region has an entry, in tree order, text or not, with
  // its searchable text as the element model makes it.
  EXPECT_EQ(makeAccessibilityFingerprint(lines.tree, kRegion),
            "AXStaticText|Lower|10.0,160.0,100.0,20.0\n"
            "AXRow|Row reaching out|0.0,100.0,400.0,20.0\n"
            "AXStaticText|Partly outside|10.0,100.0,100.0,10.0\n"
            "AXStaticText||10.0,200.0,100.0,20.0\n"
            "AXList|Container|0.0,100.0,400.0,200.0\n"
            "AXTextArea|Editor|10.0,220.0,100.0,20.0");
}

TEST(ScanScrollPageLines, FingerprintEntriesTruncateTowardZeroAndCutTheTextAt192Characters) {
  LinesTree lines;
  lines.add("AXStaticText", std::string(200, 'x'), std::nullopt, platform::DesktopRect{99.5, 300.75, 10.99, 20.5});
  EXPECT_EQ(makeAccessibilityFingerprint(lines.tree, kRegion), "AXStaticText|" + std::string(192, 'x') + "|-0.0,100.0,10.0,20.0");
  EXPECT_EQ(makeAccessibilityFingerprint(LinesTree{}.tree, kRegion), "");
}

TEST(ScanScrollPageLines, RecognisedRepeatsOfKeptLinesAreDropped) {
  struct Case {
    std::string name;
    std::string recognisedText;
    ComputerWindowLocalBounds frame;
    bool kept;
  };
  // The accessibility line (0, 0, 100, 20); the recognised one 100 × 20 too, moved right.
  for (const auto& entry : {Case{"same folded text, 35% overlap", "ÉTÉ   Plage", {65, 0, 100, 20}, false},
                            Case{"same folded text, 34% overlap", "ete plage", {66, 0, 100, 20}, true},
                            Case{"other text over the line", "Autre", {0, 0, 100, 20}, true},
                            Case{"same text, apart", "été plage", {0, 40, 100, 20}, true}}) {
    SCOPED_TRACE(entry.name);
    auto accessibility = testing::accessibilityLine("Été plage", 0, 0, 100, 20);
    auto recognisedLine = testing::recognisedLine(entry.recognisedText, entry.frame.x, entry.frame.y, 0.9, 100, 20);
    const auto merged = mergeLines({accessibility}, {recognisedLine});
    EXPECT_EQ(merged.size(), entry.kept ? 2u : 1u);
  }
  // A recognised line repeating one recognised before it is dropped too; the result runs top to bottom.
  const auto merged = mergeLines({testing::accessibilityLine("Below", 0, 100)},
                                 {testing::recognisedLine("Top", 0, 0, 0.9), testing::recognisedLine("top", 0, 2, 0.8)});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].text, "Top");
  EXPECT_EQ(merged[1].text, "Below");
}

TEST(ScanScrollPageLines, TheRegionInPixelsIsRoundedOutwardsAndMustLieInTheImage) {
  EXPECT_EQ(regionPixelRect({10.5, 20.25, 100, 50.5}, 800, 600, 800, 600),
            (MacOSComputerScanScrollRegionPixels{10, 20, 101, 51, 1, 1}));
  EXPECT_EQ(regionPixelRect({10, 20, 100, 50}, 1600, 1200, 800, 600), (MacOSComputerScanScrollRegionPixels{20, 40, 200, 100, 2, 2}));
  EXPECT_FALSE(regionPixelRect({700, 0, 101, 10}, 800, 600, 800, 600));
  EXPECT_FALSE(regionPixelRect({-1, 0, 10, 10}, 800, 600, 800, 600));
  EXPECT_FALSE(regionPixelRect({0, 0, 10, 10}, 800, 600, 0, 600));
  EXPECT_TRUE(isRowLikeRole("AXCell"));
  EXPECT_FALSE(isRowLikeRole(""));
}

}  // namespace
}  // namespace wayfern
