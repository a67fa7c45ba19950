// The comparisons of two pages: nothing changed, the verdict on movement and the evidence behind it,
// the settle agreement, and the translation measured by text anchors.
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using ComparedPage = MacOSComputerScanScrollPage;
using testing::accessibilityLine;
using testing::scanPage;
using testing::texturedFingerprint;
using testing::uniformFingerprint;

// Four distinct accessibility lines 40 points apart, starting at `top`.
ComparedPage comparedListPage(double top = 100, std::string fingerprint = "list") {
  ComparedPage page = scanPage({accessibilityLine("Alpha row", 10, top), accessibilityLine("Bravo row", 10, top + 40),
                        accessibilityLine("Charlie row", 10, top + 80), accessibilityLine("Delta row", 10, top + 120)});
  page.accessibilityFingerprint = std::move(fingerprint);
  return page;
}

ComparedPage comparedImagePage(std::vector<std::uint8_t> png) {
  ComparedPage page = comparedListPage();
  page.regionPNG = std::move(png);
  page.visualFingerprint = texturedFingerprint(1);
  return page;
}

TEST(ScanScrollPageTest, ShowsSameObservationOnlyForTheSameSurfaceAndContent) {
  struct Case {
    std::string name;
    std::function<void(ComparedPage& self, ComparedPage& other)> change;
    bool same;
  };
  const std::vector<Case> cases = {
      {"equal accessibility pages", [](ComparedPage&, ComparedPage&) {}, true},
      {"another process instance", [](ComparedPage&, ComparedPage& other) { other.identity.process.startMicroseconds += 1; }, false},
      {"region moved by a fraction", [](ComparedPage&, ComparedPage& other) { other.bounds.y = 0.25; }, false},
      {"window resized", [](ComparedPage&, ComparedPage& other) { other.windowFrame.height += 1; }, false},
      {"window only moved", [](ComparedPage&, ComparedPage& other) { other.windowFrame.x += 50; }, true},
      {"one scroll position", [](ComparedPage&, ComparedPage& other) { other.position = MacOSComputerScrollPosition{1, 0, 10}; }, false},
      {"equal scroll positions",
       [](ComparedPage& self, ComparedPage& other) { self.position = other.position = MacOSComputerScrollPosition{1, 0, 10}; }, true},
      {"different scroll positions",
       [](ComparedPage& self, ComparedPage& other) {
         self.position = MacOSComputerScrollPosition{1, 0, 10};
         other.position = MacOSComputerScrollPosition{2, 0, 10};
       },
       false},
      {"equal image bytes, text differs",
       [](ComparedPage& self, ComparedPage& other) {
         self.regionPNG = other.regionPNG = std::vector<std::uint8_t>{1, 2, 3};
         other.locatedLines.pop_back();
       },
       true},
      {"image bytes differ in one byte",
       [](ComparedPage& self, ComparedPage& other) {
         self.regionPNG = std::vector<std::uint8_t>{1, 2, 3};
         other.regionPNG = std::vector<std::uint8_t>{1, 2, 4};
       },
       false},
      {"one page with an image", [](ComparedPage& self, ComparedPage&) { self.regionPNG = std::vector<std::uint8_t>{1}; }, false},
      {"truncated read", [](ComparedPage&, ComparedPage& other) { other.accessibilityTruncated = true; }, false},
      {"empty accessibility fingerprints",
       [](ComparedPage& self, ComparedPage& other) { self.accessibilityFingerprint = other.accessibilityFingerprint = ""; }, false},
      {"only two accessibility lines",
       [](ComparedPage& self, ComparedPage& other) {
         self.locatedLines.resize(2);
         other.locatedLines.resize(2);
         self.locatedLines.push_back(testing::recognisedLine("Echo", 10, 300, 0.9));
         other.locatedLines.push_back(testing::recognisedLine("Echo", 10, 300, 0.9));
       },
       false},
      {"a line moved by one point", [](ComparedPage&, ComparedPage& other) { other.locatedLines[2].frame.y += 1; }, false},
      {"a line read incompletely", [](ComparedPage& self, ComparedPage&) { self.locatedLines[1].contentIncomplete = true; }, false},
      {"only two distinct texts",
       [](ComparedPage& self, ComparedPage& other) {
         for (auto* page : {&self, &other}) {
           page->locatedLines[2].text = "Alpha row";
           page->locatedLines[3].text = "Bravo row";
         }
       },
       false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ComparedPage self = comparedListPage();
    ComparedPage other = comparedListPage();
    testCase.change(self, other);
    EXPECT_EQ(self.showsSameObservation(other), testCase.same);
  }
}

TEST(ScanScrollPageTest, UnchangedVerdictAndItsEvidenceKind) {
  ComparedPage halfThree = comparedImagePage({1});
  halfThree.visualFingerprint = uniformFingerprint(0);
  std::fill(halfThree.visualFingerprint->samples.begin(),
            halfThree.visualFingerprint->samples.begin() + MacOSComputerScanScrollVisualFingerprint::kSampleCount / 2, 3);
  // 47,514 / 16,384 = 2.90002: just under 3.
  ComparedPage nearlyThree = comparedImagePage({1});
  nearlyThree.visualFingerprint = uniformFingerprint(3);
  std::fill(nearlyThree.visualFingerprint->samples.begin(), nearlyThree.visualFingerprint->samples.begin() + 1638, 2);
  ComparedPage black = comparedImagePage({1});
  black.visualFingerprint = uniformFingerprint(0);
  ComparedPage three = comparedImagePage({1});
  three.visualFingerprint = uniformFingerprint(3);
  ComparedPage two = comparedImagePage({1});
  two.visualFingerprint = uniformFingerprint(2);

  ComparedPage withPosition = comparedListPage();
  withPosition.position = MacOSComputerScrollPosition{0, 0, 100};
  ComparedPage movedPosition = comparedListPage();
  movedPosition.position = MacOSComputerScrollPosition{40, 0, 100};
  ComparedPage scrolledText = comparedListPage(60);  // every line 40 points higher
  ComparedPage truncated = comparedListPage(100, "other");
  truncated.accessibilityTruncated = true;
  ComparedPage otherContent = comparedListPage(100, "other");

  struct Case {
    std::string name;
    ComparedPage self, other;
    std::optional<bool> verdict;
    std::string kind;
  };
  const std::vector<Case> cases = {
      {"scroll position moved", movedPosition, withPosition, false, "accessibilityScrollPosition"},
      {"fingerprints 1.5 apart", halfThree, black, true, "pixelChange"},
      {"fingerprints 2 apart", two, black, std::nullopt, "pixelChange"},
      {"fingerprints 2.9 apart", nearlyThree, black, std::nullopt, "pixelChange"},
      {"fingerprints 3 apart", three, black, false, "pixelChange"},
      {"text moved up by 40", scrolledText, comparedListPage(), false, "accessibilityTextTranslation"},
      {"truncated, other fingerprint", truncated, comparedListPage(), std::nullopt, "incompleteAccessibilityObservation"},
      {"same accessibility fingerprint", comparedListPage(), comparedListPage(), true, "accessibilityContentChange"},
      {"other accessibility fingerprint", otherContent, comparedListPage(), false, "accessibilityContentChange"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(testCase.self.unchangedVerdict(testCase.other), testCase.verdict);
    EXPECT_EQ(testCase.self.movementEvidenceKind(testCase.other), testCase.kind);
  }
}

TEST(ScanScrollPageTest, SettleMatchToleratesOneMissingPositionAndSmallPixelNoise) {
  ComparedPage a = comparedImagePage({1});
  ComparedPage b = comparedImagePage({2});
  b.visualFingerprint->samples[0] ^= 0xff;  // far below a mean of 1.5
  b.position = MacOSComputerScrollPosition{3, 0, 10};
  EXPECT_TRUE(a.settleMatch(b));
  a.position = MacOSComputerScrollPosition{4, 0, 10};
  EXPECT_FALSE(a.settleMatch(b));
  b.visualFingerprint = uniformFingerprint(200);
  a.position.reset();
  EXPECT_FALSE(a.settleMatch(b));

  ComparedPage truncated = comparedListPage(100, "x");
  truncated.accessibilityTruncated = true;
  EXPECT_TRUE(truncated.settleMatch(comparedListPage(100, "x")));
  EXPECT_FALSE(truncated.settleMatch(comparedListPage(101, "x")));
  EXPECT_TRUE(comparedListPage(100, "x").settleMatch(comparedListPage(101, "x")));
  EXPECT_FALSE(comparedListPage(100, "x").settleMatch(comparedListPage(100, "y")));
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
  EXPECT_EQ(comparedListPage(60).accessibilityTextTranslation(comparedListPage(100)), 40);
  EXPECT_EQ(comparedListPage(140).accessibilityTextTranslation(comparedListPage(100)), -40);
  EXPECT_EQ(comparedListPage(100).accessibilityTextTranslation(comparedListPage(100)), std::nullopt);
  ComparedPage twoLines = comparedListPage(60);
  twoLines.locatedLines.resize(2);
  EXPECT_EQ(twoLines.accessibilityTextTranslation(comparedListPage(100)), std::nullopt);
  ComparedPage withImage = comparedListPage(60);
  withImage.visualFingerprint = texturedFingerprint(1);
  EXPECT_EQ(withImage.accessibilityTextTranslation(comparedListPage(100)), std::nullopt);
  ComparedPage otherRegion = comparedListPage(60);
  otherRegion.bounds.height = 500;
  EXPECT_EQ(otherRegion.accessibilityTextTranslation(comparedListPage(100)), std::nullopt);
}

TEST(ScanScrollPageTest, WithoutCaptureKeepsTheFingerprintAndSurfacesComeFromTheCapture) {
  ComparedPage page = comparedImagePage({9, 9});
  EXPECT_TRUE(page.surfaceWindowIDs().empty());
  ComputerCaptureExecution capture;
  capture.target.windowID = 7;
  capture.relatedWindows.resize(2);
  capture.relatedWindows[0].windowID = 12;
  capture.relatedWindows[1].windowID = 9;
  page.capture = capture;
  EXPECT_EQ(page.surfaceWindowIDs(), (std::set<std::uint32_t>{7, 9, 12}));
  const ComparedPage kept = page.withoutCapture();
  EXPECT_FALSE(kept.regionPNG);
  EXPECT_FALSE(kept.capture);
  EXPECT_EQ(kept.visualFingerprint, page.visualFingerprint);
  EXPECT_EQ(kept.lineTexts(), (std::vector<std::string>{"Alpha row", "Bravo row", "Charlie row", "Delta row"}));
}

}  // namespace
}  // namespace wayfern
