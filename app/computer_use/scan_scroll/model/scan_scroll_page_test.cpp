// The comparisons of two pages: nothing changed, the verdict on movement and the evidence behind it,
// the settle agreement, and the translation measured by text anchors.
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using Page = MacOSComputerScanScrollPage;
using testing::accessibilityLine;
using testing::scanPage;
using testing::texturedFingerprint;
using testing::uniformFingerprint;

// Four distinct accessibility lines 40 points apart, starting at `top`.
Page listPage(double top = 100, std::string fingerprint = "list") {
  Page page = scanPage({accessibilityLine("Alpha row", 10, top), accessibilityLine("Bravo row", 10, top + 40),
                        accessibilityLine("Charlie row", 10, top + 80), accessibilityLine("Delta row", 10, top + 120)});
  page.accessibilityFingerprint = std::move(fingerprint);
  return page;
}

Page imagePage(std::vector<std::uint8_t> png) {
  Page page = listPage();
  page.regionPNG = std::move(png);
  page.visualFingerprint = texturedFingerprint(1);
  return page;
}

TEST(ScanScrollPageTest, ShowsSameObservationOnlyForTheSameSurfaceAndContent) {
  struct Case {
    std::string name;
    std::function<void(Page& self, Page& other)> change;
    bool same;
  };
  const std::vector<Case> cases = {
      {"equal accessibility pages", [](Page&, Page&) {}, true},
      {"another process instance", [](Page&, Page& other) { other.identity.process.startMicroseconds += 1; }, false},
      {"region moved by a fraction", [](Page&, Page& other) { other.bounds.y = 0.25; }, false},
      {"window resized", [](Page&, Page& other) { other.windowFrame.height += 1; }, false},
      {"window only moved", [](Page&, Page& other) { other.windowFrame.x += 50; }, true},
      {"one scroll position", [](Page&, Page& other) { other.position = MacOSComputerScrollPosition{1, 0, 10}; }, false},
      {"equal scroll positions",
       [](Page& self, Page& other) { self.position = other.position = MacOSComputerScrollPosition{1, 0, 10}; }, true},
      {"different scroll positions",
       [](Page& self, Page& other) {
         self.position = MacOSComputerScrollPosition{1, 0, 10};
         other.position = MacOSComputerScrollPosition{2, 0, 10};
       },
       false},
      {"equal image bytes, text differs",
       [](Page& self, Page& other) {
         self.regionPNG = other.regionPNG = std::vector<std::uint8_t>{1, 2, 3};
         other.locatedLines.pop_back();
       },
       true},
      {"image bytes differ in one byte",
       [](Page& self, Page& other) {
         self.regionPNG = std::vector<std::uint8_t>{1, 2, 3};
         other.regionPNG = std::vector<std::uint8_t>{1, 2, 4};
       },
       false},
      {"one page with an image", [](Page& self, Page&) { self.regionPNG = std::vector<std::uint8_t>{1}; }, false},
      {"truncated read", [](Page&, Page& other) { other.accessibilityTruncated = true; }, false},
      {"empty accessibility fingerprints",
       [](Page& self, Page& other) { self.accessibilityFingerprint = other.accessibilityFingerprint = ""; }, false},
      {"only two accessibility lines",
       [](Page& self, Page& other) {
         self.locatedLines.resize(2);
         other.locatedLines.resize(2);
         self.locatedLines.push_back(testing::recognisedLine("Echo", 10, 300, 0.9));
         other.locatedLines.push_back(testing::recognisedLine("Echo", 10, 300, 0.9));
       },
       false},
      {"a line moved by one point", [](Page&, Page& other) { other.locatedLines[2].frame.y += 1; }, false},
      {"a line read incompletely", [](Page& self, Page&) { self.locatedLines[1].contentIncomplete = true; }, false},
      {"only two distinct texts",
       [](Page& self, Page& other) {
         for (auto* page : {&self, &other}) {
           page->locatedLines[2].text = "Alpha row";
           page->locatedLines[3].text = "Bravo row";
         }
       },
       false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Page self = listPage();
    Page other = listPage();
    testCase.change(self, other);
    EXPECT_EQ(self.showsSameObservation(other), testCase.same);
  }
}

TEST(ScanScrollPageTest, UnchangedVerdictAndItsEvidenceKind) {
  Page halfThree = imagePage({1});
  halfThree.visualFingerprint = uniformFingerprint(0);
  std::fill(halfThree.visualFingerprint->samples.begin(),
            halfThree.visualFingerprint->samples.begin() + MacOSComputerScanScrollVisualFingerprint::kSampleCount / 2, 3);
  // 47,514 / 16,384 = 2.90002: just under 3.
  Page nearlyThree = imagePage({1});
  nearlyThree.visualFingerprint = uniformFingerprint(3);
  std::fill(nearlyThree.visualFingerprint->samples.begin(), nearlyThree.visualFingerprint->samples.begin() + 1638, 2);
  Page black = imagePage({1});
  black.visualFingerprint = uniformFingerprint(0);
  Page three = imagePage({1});
  three.visualFingerprint = uniformFingerprint(3);
  Page two = imagePage({1});
  two.visualFingerprint = uniformFingerprint(2);

  Page withPosition = listPage();
  withPosition.position = MacOSComputerScrollPosition{0, 0, 100};
  Page movedPosition = listPage();
  movedPosition.position = MacOSComputerScrollPosition{40, 0, 100};
  Page scrolledText = listPage(60);  // every line 40 points higher
  Page truncated = listPage(100, "other");
  truncated.accessibilityTruncated = true;
  Page otherContent = listPage(100, "other");

  struct Case {
    std::string name;
    Page self, other;
    std::optional<bool> verdict;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"scroll position moved", movedPosition, withPosition, false, "accessibilityScrollPosition"},
      {"fingerprints 1.5 apart", halfThree, black, true, "pixelChange"},
      {"fingerprints 2 apart", two, black, std::nullopt, "pixelChange"},
      {"fingerprints 2.9 apart", nearlyThree, black, std::nullopt, "pixelChange"},
      {"fingerprints 3 apart", three, black, false, "pixelChange"},
      {"text moved up by 40", scrolledText, listPage(), false, "accessibilityTextTranslation"},
      {"truncated, other fingerprint", truncated, listPage(), std::nullopt, "incompleteAccessibilityObservation"},
      {"same accessibility fingerprint", listPage(), listPage(), true, "accessibilityContentChange"},
      {"other accessibility fingerprint", otherContent, listPage(), false, "accessibilityContentChange"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(testCase.self.unchangedVerdict(testCase.other), testCase.verdict);
    EXPECT_EQ(testCase.self.movementEvidenceKind(testCase.other), testCase.kind);
  }
}

TEST(ScanScrollPageTest, SettleMatchToleratesOneMissingPositionAndSmallPixelNoise) {
  Page a = imagePage({1});
  Page b = imagePage({2});
  b.visualFingerprint->samples[0] ^= 0xff;  // far below a mean of 1.5
  b.position = MacOSComputerScrollPosition{3, 0, 10};
  EXPECT_TRUE(a.settleMatch(b));
  a.position = MacOSComputerScrollPosition{4, 0, 10};
  EXPECT_FALSE(a.settleMatch(b));
  b.visualFingerprint = uniformFingerprint(200);
  a.position.reset();
  EXPECT_FALSE(a.settleMatch(b));

  Page truncated = listPage(100, "x");
  truncated.accessibilityTruncated = true;
  EXPECT_TRUE(truncated.settleMatch(listPage(100, "x")));
  EXPECT_FALSE(truncated.settleMatch(listPage(101, "x")));
  EXPECT_TRUE(listPage(100, "x").settleMatch(listPage(101, "x")));
  EXPECT_FALSE(listPage(100, "x").settleMatch(listPage(100, "y")));
}

TEST(ScanScrollPageTest, TextAnchorTranslationIsTheMedianOfTheLargestCluster) {
  using testing::accessibilityLine;
  struct Case {
    std::string name;
    std::vector<MacOSComputerScanScrollLine> previous, current;
    ComputerSearchDirection direction;
    std::optional<double> translation;
    int anchors;
  };
  const std::vector<Case> cases = {
      {"three lines moved up by 40",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140), accessibilityLine("Charlie", 0, 180)},
       {accessibilityLine("Alpha", 0, 60), accessibilityLine("Bravo", 0, 100), accessibilityLine("Charlie", 0, 140)},
       ComputerSearchDirection::down, 40, 3},
      {"upper median of an even cluster",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140), accessibilityLine("Charlie", 0, 180),
        accessibilityLine("Delta", 0, 220)},
       {accessibilityLine("Alpha", 0, 60), accessibilityLine("Bravo", 0, 99), accessibilityLine("Charlie", 0, 138),
        accessibilityLine("Delta", 0, 177)},
       ComputerSearchDirection::down, 42, 4},
      {"wrong direction",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140)},
       {accessibilityLine("Alpha", 0, 60), accessibilityLine("Bravo", 0, 100)},
       ComputerSearchDirection::up, std::nullopt, 0},
      {"moved down for an up scan",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140)},
       {accessibilityLine("Alpha", 0, 130), accessibilityLine("Bravo", 0, 170)},
       ComputerSearchDirection::up, -30, 2},
      {"short, repeated, shifted sideways or barely moved lines are no anchors",
       {accessibilityLine("Abc", 0, 100), accessibilityLine("Total", 0, 140), accessibilityLine("Total", 0, 180),
        accessibilityLine("Sideways", 0, 220), accessibilityLine("Still", 0, 260)},
       {accessibilityLine("Abc", 0, 60), accessibilityLine("Total", 0, 100), accessibilityLine("Sideways", 9, 180),
        accessibilityLine("Still", 0, 258)},
       ComputerSearchDirection::down, std::nullopt, 0},
      {"two equal clusters far apart are ambiguous",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140)},
       {accessibilityLine("Alpha", 0, 60), accessibilityLine("Bravo", 0, 40)},
       ComputerSearchDirection::down, std::nullopt, 0},
      {"the larger cluster wins",
       {accessibilityLine("Alpha", 0, 100), accessibilityLine("Bravo", 0, 140), accessibilityLine("Charlie", 0, 180)},
       {accessibilityLine("Alpha", 0, 60), accessibilityLine("Bravo", 0, 100), accessibilityLine("Charlie", 0, 100 - 20)},
       ComputerSearchDirection::down, 40, 2},
      {"moved almost a whole region", {accessibilityLine("Alpha", 0, 590)}, {accessibilityLine("Alpha", 0, 0)},
       ComputerSearchDirection::down, std::nullopt, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto measured = textAnchorTranslation(scanPage(testCase.previous), scanPage(testCase.current), testCase.direction);
    EXPECT_EQ(measured.translation, testCase.translation);
    EXPECT_EQ(measured.anchors, testCase.anchors);
  }
}

TEST(ScanScrollPageTest, AccessibilityTextTranslationNeedsThreeAnchorsOnPagesWithoutImages) {
  EXPECT_EQ(listPage(60).accessibilityTextTranslation(listPage(100)), 40);
  EXPECT_EQ(listPage(140).accessibilityTextTranslation(listPage(100)), -40);
  EXPECT_EQ(listPage(100).accessibilityTextTranslation(listPage(100)), std::nullopt);
  Page twoLines = listPage(60);
  twoLines.locatedLines.resize(2);
  EXPECT_EQ(twoLines.accessibilityTextTranslation(listPage(100)), std::nullopt);
  Page withImage = listPage(60);
  withImage.visualFingerprint = texturedFingerprint(1);
  EXPECT_EQ(withImage.accessibilityTextTranslation(listPage(100)), std::nullopt);
  Page otherRegion = listPage(60);
  otherRegion.bounds.height = 500;
  EXPECT_EQ(otherRegion.accessibilityTextTranslation(listPage(100)), std::nullopt);
}

TEST(ScanScrollPageTest, WithoutCaptureKeepsTheFingerprintAndSurfacesComeFromTheCapture) {
  Page page = imagePage({9, 9});
  EXPECT_TRUE(page.surfaceWindowIDs().empty());
  ComputerCaptureExecution capture;
  capture.target.windowID = 7;
  capture.relatedWindows.resize(2);
  capture.relatedWindows[0].windowID = 12;
  capture.relatedWindows[1].windowID = 9;
  page.capture = capture;
  EXPECT_EQ(page.surfaceWindowIDs(), (std::set<std::uint32_t>{7, 9, 12}));
  const Page kept = page.withoutCapture();
  EXPECT_FALSE(kept.regionPNG);
  EXPECT_FALSE(kept.capture);
  EXPECT_EQ(kept.visualFingerprint, page.visualFingerprint);
  EXPECT_EQ(kept.lineTexts(), (std::vector<std::string>{"Alpha row", "Bravo row", "Charlie row", "Delta row"}));
}

}  // namespace
}  // namespace wayfern
