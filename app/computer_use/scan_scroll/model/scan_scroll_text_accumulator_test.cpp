// The text of a scan without repeated lines: overlaps between pages, pages placed without a measured
// translation, pages that moved back, recognised readings that differ, doubtful correspondences,
// continuations from an anchor page, and the offsets of the text.
#include "app/computer_use/scan_scroll/model/scan_scroll_text_accumulator.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Accumulator = MacOSComputerScanScrollTextAccumulator;
using Continuity = Accumulator::Continuity;
using testing::accessibilityLine;
using testing::recognisedLine;
using testing::scanPage;

constexpr auto kDown = ComputerSearchDirection::down;
constexpr auto kUp = ComputerSearchDirection::up;

// The page of a document of lines "Line k" 40 points apart, scrolled by `scroll` points in a region 600
// points high: every line wholly inside the region.
MacOSComputerScanScrollPage documentPage(double scroll) {
  std::vector<MacOSComputerScanScrollLine> lines;
  for (int k = 0; k < 100; ++k) {
    const double y = 40 * k + 10 - scroll;
    if (y >= 5 && y + 20 <= 595) lines.push_back(accessibilityLine("Line " + std::to_string(k), 10, y));
  }
  return scanPage(std::move(lines));
}

std::string documentText(int first, int last) {
  std::string text;
  for (int k = first; k <= last; ++k) text += (k == first ? "" : "\n") + ("Line " + std::to_string(k));
  return text;
}

std::string jsonTexts(const std::vector<foundation::Json>& values) {
  std::string text;
  for (const auto& value : values) text += *foundation::writeJson(value);
  return text;
}

TEST(ScanScrollTextAccumulatorTest, OverlappingPagesGiveEachLineOnce) {
  Accumulator accumulator;
  EXPECT_EQ(accumulator.ingest(documentPage(0), kDown, 1, std::nullopt, {}), Continuity::initial);
  EXPECT_EQ(accumulator.ingest(documentPage(400), kDown, 2, 400, {}), Continuity::confirmed);
  EXPECT_TRUE(accumulator.lastContinuityIssues().empty());
  EXPECT_EQ(accumulator.ingest(documentPage(800), kDown, 3, 400, {}), Continuity::confirmed);
  EXPECT_EQ(accumulator.text(), documentText(0, 34));
  const auto ranges = accumulator.pageRanges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0], (Accumulator::PageRange{1, 0, static_cast<std::int64_t>(documentText(0, 14).size()),
                                               Continuity::initial}));
  EXPECT_EQ(ranges[1].pageNumber, 2);
  EXPECT_EQ(ranges[1].offset, static_cast<std::int64_t>(documentText(0, 14).size()) + 1);
  EXPECT_EQ(ranges[1].continuity, Continuity::confirmed);
  EXPECT_EQ(ranges[2].offset + ranges[2].length, static_cast<std::int64_t>(accumulator.text().size()));

  // Moving back up shows only lines already read.
  EXPECT_EQ(accumulator.ingest(documentPage(600), kUp, 4, -200, {}), Continuity::confirmed);
  EXPECT_EQ(accumulator.text(), documentText(0, 34));
  EXPECT_FALSE(accumulator.hasClippedEmittedLine());
}

TEST(ScanScrollTextAccumulatorTest, AFreshFirstPageKeepsRepeatedLines) {
  Accumulator accumulator;
  accumulator.ingest(scanPage({accessibilityLine("Total", 10, 100), accessibilityLine("Total", 10, 104)}), kDown, 1,
                     std::nullopt, {});
  EXPECT_EQ(accumulator.text(), "Total\nTotal");
}

TEST(ScanScrollTextAccumulatorTest, APageWithoutTranslationMatchesOnlyThroughPixelIdentity) {
  Accumulator unbound;
  unbound.ingest(documentPage(0), kDown, 1, std::nullopt, {});
  EXPECT_EQ(unbound.ingest(documentPage(400), kDown, 2, std::nullopt, {}), Continuity::unknown);
  // Placed one region height further down: the overlap is read twice, after the first page.
  EXPECT_EQ(unbound.text(), documentText(0, 14) + "\n" + documentText(10, 24));
  EXPECT_EQ(unbound.pageRanges().back().continuity, Continuity::unknown);

  Accumulator bound;
  bound.ingest(documentPage(0), kDown, 1, std::nullopt, {});
  // Page 2 lines 0...4 show page 1 lines 10...14.
  std::map<int, int> bindings;
  for (int i = 0; i < 5; ++i) bindings[i] = i + 10;
  EXPECT_EQ(bound.ingest(documentPage(400), kDown, 2, std::nullopt, bindings), Continuity::unknown);
  EXPECT_EQ(bound.text(), documentText(0, 14) + "\n" + documentText(15, 24));
  EXPECT_TRUE(bound.lastContinuityIssues().empty());

  // Scanning up moves the unmeasured page up by a region height.
  Accumulator upwards;
  upwards.ingest(documentPage(800), kUp, 1, std::nullopt, {});
  upwards.ingest(documentPage(200), kUp, 2, std::nullopt, {});
  EXPECT_EQ(upwards.text(), documentText(5, 19) + "\n" + documentText(20, 34));
}

TEST(ScanScrollTextAccumulatorTest, RecognisedReadingsMergeWhenCloseEnough) {
  struct Case {
    std::string name;
    MacOSComputerScanScrollLine first, second;
    std::string text;
    std::string issues;
  };
  const std::vector<Case> cases = {
      {"one character of sixteen differs", recognisedLine("Quarterly income", 10, 100, 0.9),
       recognisedLine("quarterly incone", 10, 100, 0.9), "Quarterly income", ""},
      {"seven characters, one differs", recognisedLine("Revenue", 10, 100, 0.9), recognisedLine("Revenve", 10, 100, 0.9),
       "Revenue\nRevenve",
       R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":0,"pixelIdentityAvailable":false,)"
       R"("reason":"overlapObservationChanged"})"},
      {"seven characters, the earlier one clipped", recognisedLine("Revenue", 10, 1, 0.9),
       recognisedLine("Revenve", 10, 10, 0.9), "Revenve", ""},
      {"too many differences", recognisedLine("Quarterly income", 10, 100, 0.9),
       recognisedLine("Quartz inc", 10, 100, 0.9), "Quarterly income\nQuartz inc",
       R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":0,"pixelIdentityAvailable":false,)"
       R"("reason":"overlapObservationChanged"})"},
      {"accessibility lines never match fuzzily", accessibilityLine("Quarterly income", 10, 100),
       accessibilityLine("quarterly incone", 10, 100), "Quarterly income\nquarterly incone",
       R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":0,"pixelIdentityAvailable":false,)"
       R"("reason":"overlapObservationChanged"})"},
      {"canonically equivalent texts are equal", accessibilityLine("Caf\u00e9 menu", 10, 100),
       accessibilityLine("Cafe\u0301 menu", 10, 100), "Caf\u00e9 menu", ""},
      {"low confidence makes the doubt harmless", recognisedLine("Revenue", 10, 100, 0.9),
       recognisedLine("Revenve", 10, 100, 0.4), "Revenue\nRevenve",
       R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":0,"pixelIdentityAvailable":false,)"
       R"("reason":"lowConfidenceCorrespondence"})"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Accumulator accumulator;
    accumulator.ingest(scanPage({testCase.first}), kDown, 1, std::nullopt, {});
    const auto continuity = accumulator.ingest(scanPage({testCase.second}), kDown, 2, 0, {});
    EXPECT_EQ(accumulator.text(), testCase.text);
    EXPECT_EQ(jsonTexts(accumulator.lastContinuityIssues()), testCase.issues);
    const bool doubted = testCase.issues.find("overlapObservationChanged") != std::string::npos;
    EXPECT_EQ(continuity, doubted ? Continuity::unknown : Continuity::confirmed);
  }
}

TEST(ScanScrollTextAccumulatorTest, TheBetterObservationOfALineIsKept) {
  struct Case {
    std::string name;
    MacOSComputerScanScrollLine kept, seen;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"0.80 against 0.78 keeps", recognisedLine("Quarterly total", 10, 100, 0.78),
       recognisedLine("Quarterly tota1", 10, 100, 0.80), "Quarterly total"},
      {"0.82 against 0.78 replaces", recognisedLine("Quarterly total", 10, 100, 0.78),
       recognisedLine("Quarterly tota1", 10, 100, 0.82), "Quarterly tota1"},
      {"unclipped replaces clipped at lower confidence", recognisedLine("Quarterly tota", 10, 580, 0.95),
       recognisedLine("Quarterly total", 10, 560, 0.6), "Quarterly total"},
      {"clipped never replaces unclipped", recognisedLine("Quarterly total", 10, 560, 0.6),
       recognisedLine("Quarterly tota", 10, 580, 0.95), "Quarterly total"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Accumulator accumulator;
    accumulator.ingest(scanPage({testCase.kept}), kDown, 1, std::nullopt, {});
    const double translation = testCase.kept.frame.y - testCase.seen.frame.y;
    accumulator.ingest(scanPage({testCase.seen}), kDown, 2, translation, {});
    EXPECT_EQ(accumulator.text(), testCase.text);
    EXPECT_TRUE(accumulator.lastContinuityIssues().empty());
  }

  // A line proven by pixels that reads longer, wider and no less sure replaces the shorter reading.
  Accumulator anchored;
  anchored.ingest(scanPage({recognisedLine("Order 12", 10, 100, 0.9, 80)}), kDown, 1, std::nullopt, {});
  anchored.ingest(scanPage({recognisedLine("Order 1234 shipped", 10, 100, 0.9, 180)}), kDown, 2, 0, {{0, 0}});
  EXPECT_EQ(anchored.text(), "Order 1234 shipped");
}

TEST(ScanScrollTextAccumulatorTest, DoubtfulCorrespondencesBecomeIssues) {
  // Two lines of one page on the one collected line: the first merges, the second is new.
  Accumulator twice;
  twice.ingest(scanPage({accessibilityLine("Alpha row", 10, 100)}), kDown, 1, std::nullopt, {});
  EXPECT_EQ(twice.ingest(scanPage({accessibilityLine("Alpha row", 10, 100), accessibilityLine("Alpha row", 10, 104)}),
                         kDown, 2, 0, {}),
            Continuity::unknown);
  EXPECT_EQ(twice.text(), "Alpha row\nAlpha row");
  EXPECT_EQ(jsonTexts(twice.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":1,"pixelIdentityAvailable":false,)"
            R"("reason":"overlapObservationChanged"})");

  // A line between two collected lines has two candidates; the lines after it inherit the doubt.
  const auto crowded = scanPage({accessibilityLine("Name", 10, 100), accessibilityLine("Label", 10, 106)});
  Accumulator ambiguous;
  ambiguous.ingest(crowded, kDown, 1, std::nullopt, {});
  EXPECT_EQ(ambiguous.ingest(scanPage({accessibilityLine("Nombre", 10, 103), accessibilityLine("Footer", 10, 400)}),
                             kDown, 2, 0, {}),
            Continuity::unknown);
  EXPECT_EQ(jsonTexts(ambiguous.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1},{"lineIndex":1,"page":1}],"lineIndex":0,)"
            R"("pixelIdentityAvailable":false,"reason":"ambiguousLineCorrespondence"})");
  // The new line sorts between the two it might have been: the pages interleave.
  EXPECT_EQ(ambiguous.text(), "Name\nNombre\nLabel\nFooter");
  ASSERT_EQ(ambiguous.pageRanges().size(), 4u);
  EXPECT_EQ(ambiguous.pageRanges()[1].continuity, Continuity::unknown);
  EXPECT_EQ(ambiguous.pageRanges()[3].continuity, Continuity::unknown);

  // Unless the new line is unsure itself.
  Accumulator unsure;
  unsure.ingest(crowded, kDown, 1, std::nullopt, {});
  EXPECT_EQ(unsure.ingest(scanPage({recognisedLine("Nombre", 10, 103, 0.3)}), kDown, 2, 0, {}), Continuity::confirmed);
  EXPECT_EQ(jsonTexts(unsure.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1},{"lineIndex":1,"page":1}],"lineIndex":0,)"
            R"("pixelIdentityAvailable":false,"reason":"lowConfidenceCorrespondence"})");
  EXPECT_EQ(jsonTexts(unsure.lowConfidenceIssues()),
            R"({"confidence":0.3,"lineIndex":0,"page":2,"reason":"lowOCRConfidence"})");
}

TEST(ScanScrollTextAccumulatorTest, AContinuationKnowsItsAnchorLinesAndReportsTheirCorrections) {
  const auto anchor = scanPage({recognisedLine("Total 41 units", 10, 100, 0.7), recognisedLine("Shipped today", 10, 140, 0.7),
                                recognisedLine("Returned items", 10, 180, 0.7)});
  Accumulator accumulator;
  accumulator.seed(anchor);
  const auto page = scanPage({recognisedLine("Total 47 units", 10, 100, 0.9), recognisedLine("Shipped today", 10, 140, 0.9),
                              recognisedLine("Returned items", 10, 180, 0.5), recognisedLine("Next line", 10, 220, 0.9)});
  EXPECT_EQ(accumulator.ingest(page, kDown, 1, 0, {}), Continuity::confirmed);
  EXPECT_EQ(accumulator.text(), "Next line");
  EXPECT_EQ(jsonTexts(accumulator.corrections()),
            R"({"anchorLineIndex":0,"lineIndex":0,"page":1,"text":"Total 47 units"})");
  EXPECT_EQ(jsonTexts(accumulator.segments()),
            R"({"clipped":false,"lineIndex":3,"page":1,"textLength":9,"textOffset":0})");
}

TEST(ScanScrollTextAccumulatorTest, OffsetsCountCharactersAndLineFeeds) {
  Accumulator accumulator;
  accumulator.ingest(scanPage({accessibilityLine("a", 10, 100), accessibilityLine("\u00e9\u0301", 10, 140),
                               accessibilityLine("edge", 10, 590)}),
                     kDown, 1, std::nullopt, {});
  EXPECT_EQ(jsonTexts(accumulator.segments()),
            R"({"clipped":false,"lineIndex":0,"page":1,"textLength":1,"textOffset":0})"
            R"({"clipped":false,"lineIndex":1,"page":1,"textLength":1,"textOffset":2})"
            R"({"clipped":true,"lineIndex":2,"page":1,"textLength":4,"textOffset":4})");
  EXPECT_EQ(accumulator.pageRanges(), (std::vector<Accumulator::PageRange>{{1, 0, 8, Continuity::initial}}));
  EXPECT_TRUE(accumulator.hasClippedEmittedLine());
  EXPECT_EQ(foundation::caseFromName<Continuity>("confirmed"), Continuity::confirmed);
  EXPECT_EQ(foundation::caseFromName<Continuity>("Confirmed"), std::nullopt);
}

}  // namespace
}  // namespace wayfern
