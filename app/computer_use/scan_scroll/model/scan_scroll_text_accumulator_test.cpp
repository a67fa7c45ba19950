// The text of a scan without repeated lines: overlaps between pages, pages placed without a measured
// translation, pages that moved back, recognised readings that differ, doubtful correspondences,
// continuations from an anchor page, and the offsets of the text.
#include "app/computer_use/scan_scroll/model/scan_scroll_text_accumulator.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using TextAccumulator = MacOSComputerScanScrollTextAccumulator;
using TextContinuity = TextAccumulator::Continuity;
using testing::accessibilityLine;
using testing::recognisedLine;
using testing::scanPage;

constexpr auto kScanDown = ComputerSearchDirection::down;
constexpr auto kScanUp = ComputerSearchDirection::up;

// The page of a document of lines "Line k" 40 points apart, scrolled by `scroll` points in a region 600
// points high: every line wholly inside the region.
MacOSComputerScanScrollPage accumulatorDocumentPage(double scroll) {
  std::vector<MacOSComputerScanScrollLine> lines;
  for (int k = 0; k < 100; ++k) {
    const double y = 40 * k + 10 - scroll;
    if (y >= 5 && y + 20 <= 595) lines.push_back(accessibilityLine("Line " + std::to_string(k), 10, y));
  }
  return scanPage(std::move(lines));
}

std::string accumulatorDocumentText(int first, int last) {
  std::string text;
  for (int k = first; k <= last; ++k) text += (k == first ? "" : "\n") + ("Line " + std::to_string(k));
  return text;
}

std::string accumulatorJSONTexts(const std::vector<foundation::Json>& values) {
  std::string text;
  for (const auto& value : values) text += *foundation::writeJson(value);
  return text;
}

TEST(ScanScrollTextAccumulatorTest, OverlappingPagesGiveEachLineOnce) {
  TextAccumulator accumulator;
  EXPECT_EQ(accumulator.ingest(accumulatorDocumentPage(0), kScanDown, 1, std::nullopt, {}), TextContinuity::initial);
  EXPECT_EQ(accumulator.ingest(accumulatorDocumentPage(400), kScanDown, 2, 400, {}), TextContinuity::confirmed);
  EXPECT_TRUE(accumulator.lastContinuityIssues().empty());
  EXPECT_EQ(accumulator.ingest(accumulatorDocumentPage(800), kScanDown, 3, 400, {}), TextContinuity::confirmed);
  EXPECT_EQ(accumulator.text(), accumulatorDocumentText(0, 34));
  const auto ranges = accumulator.pageRanges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0], (TextAccumulator::PageRange{1, 0, static_cast<std::int64_t>(accumulatorDocumentText(0, 14).size()),
                                               TextContinuity::initial}));
  EXPECT_EQ(ranges[1].pageNumber, 2);
  EXPECT_EQ(ranges[1].offset, static_cast<std::int64_t>(accumulatorDocumentText(0, 14).size()) + 1);
  EXPECT_EQ(ranges[1].continuity, TextContinuity::confirmed);
  EXPECT_EQ(ranges[2].offset + ranges[2].length, static_cast<std::int64_t>(accumulator.text().size()));

  // Moving back up shows only lines already read.
  EXPECT_EQ(accumulator.ingest(accumulatorDocumentPage(600), kScanUp, 4, -200, {}), TextContinuity::confirmed);
  EXPECT_EQ(accumulator.text(), accumulatorDocumentText(0, 34));
  EXPECT_FALSE(accumulator.hasClippedEmittedLine());
}

TEST(ScanScrollTextAccumulatorTest, AFreshFirstPageKeepsRepeatedLines) {
  TextAccumulator accumulator;
  accumulator.ingest(scanPage({accessibilityLine("Total", 10, 100), accessibilityLine("Total", 10, 104)}), kScanDown, 1,
                     std::nullopt, {});
  EXPECT_EQ(accumulator.text(), "Total\nTotal");
}

TEST(ScanScrollTextAccumulatorTest, APageWithoutTranslationMatchesOnlyThroughPixelIdentity) {
  TextAccumulator unbound;
  unbound.ingest(accumulatorDocumentPage(0), kScanDown, 1, std::nullopt, {});
  EXPECT_EQ(unbound.ingest(accumulatorDocumentPage(400), kScanDown, 2, std::nullopt, {}), TextContinuity::unknown);
  // Placed one region height further down: the overlap is read twice, after the first page.
  EXPECT_EQ(unbound.text(), accumulatorDocumentText(0, 14) + "\n" + accumulatorDocumentText(10, 24));
  EXPECT_EQ(unbound.pageRanges().back().continuity, TextContinuity::unknown);

  TextAccumulator bound;
  bound.ingest(accumulatorDocumentPage(0), kScanDown, 1, std::nullopt, {});
  // Page 2 lines 0...4 show page 1 lines 10...14.
  std::map<int, int> bindings;
  for (int i = 0; i < 5; ++i) bindings[i] = i + 10;
  EXPECT_EQ(bound.ingest(accumulatorDocumentPage(400), kScanDown, 2, std::nullopt, bindings), TextContinuity::unknown);
  EXPECT_EQ(bound.text(), accumulatorDocumentText(0, 14) + "\n" + accumulatorDocumentText(15, 24));
  EXPECT_TRUE(bound.lastContinuityIssues().empty());

  // Scanning up moves the unmeasured page up by a region height.
  TextAccumulator upwards;
  upwards.ingest(accumulatorDocumentPage(800), kScanUp, 1, std::nullopt, {});
  upwards.ingest(accumulatorDocumentPage(200), kScanUp, 2, std::nullopt, {});
  EXPECT_EQ(upwards.text(), accumulatorDocumentText(5, 19) + "\n" + accumulatorDocumentText(20, 34));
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
    TextAccumulator accumulator;
    accumulator.ingest(scanPage({testCase.first}), kScanDown, 1, std::nullopt, {});
    const auto continuity = accumulator.ingest(scanPage({testCase.second}), kScanDown, 2, 0, {});
    EXPECT_EQ(accumulator.text(), testCase.text);
    EXPECT_EQ(accumulatorJSONTexts(accumulator.lastContinuityIssues()), testCase.issues);
    const bool doubted = testCase.issues.find("overlapObservationChanged") != std::string::npos;
    EXPECT_EQ(continuity, doubted ? TextContinuity::unknown : TextContinuity::confirmed);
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
    TextAccumulator accumulator;
    accumulator.ingest(scanPage({testCase.kept}), kScanDown, 1, std::nullopt, {});
    const double translation = testCase.kept.frame.y - testCase.seen.frame.y;
    accumulator.ingest(scanPage({testCase.seen}), kScanDown, 2, translation, {});
    EXPECT_EQ(accumulator.text(), testCase.text);
    EXPECT_TRUE(accumulator.lastContinuityIssues().empty());
  }

  // A line proven by pixels that reads longer, wider and no less sure replaces the shorter reading.
  TextAccumulator anchored;
  anchored.ingest(scanPage({recognisedLine("Order 12", 10, 100, 0.9, 80)}), kScanDown, 1, std::nullopt, {});
  anchored.ingest(scanPage({recognisedLine("Order 1234 shipped", 10, 100, 0.9, 180)}), kScanDown, 2, 0, {{0, 0}});
  EXPECT_EQ(anchored.text(), "Order 1234 shipped");
}

TEST(ScanScrollTextAccumulatorTest, DoubtfulCorrespondencesBecomeIssues) {
  // Two lines of one page on the one collected line: the first merges, the second is new.
  TextAccumulator twice;
  twice.ingest(scanPage({accessibilityLine("Alpha row", 10, 100)}), kScanDown, 1, std::nullopt, {});
  EXPECT_EQ(twice.ingest(scanPage({accessibilityLine("Alpha row", 10, 100), accessibilityLine("Alpha row", 10, 104)}),
                         kScanDown, 2, 0, {}),
            TextContinuity::unknown);
  EXPECT_EQ(twice.text(), "Alpha row\nAlpha row");
  EXPECT_EQ(accumulatorJSONTexts(twice.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1}],"lineIndex":1,"pixelIdentityAvailable":false,)"
            R"("reason":"overlapObservationChanged"})");

  // A line between two collected lines has two candidates; the lines after it inherit the doubt.
  const auto crowded = scanPage({accessibilityLine("Name", 10, 100), accessibilityLine("Label", 10, 106)});
  TextAccumulator ambiguous;
  ambiguous.ingest(crowded, kScanDown, 1, std::nullopt, {});
  EXPECT_EQ(ambiguous.ingest(scanPage({accessibilityLine("Nombre", 10, 103), accessibilityLine("Footer", 10, 400)}),
                             kScanDown, 2, 0, {}),
            TextContinuity::unknown);
  EXPECT_EQ(accumulatorJSONTexts(ambiguous.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1},{"lineIndex":1,"page":1}],"lineIndex":0,)"
            R"("pixelIdentityAvailable":false,"reason":"ambiguousLineCorrespondence"})");
  // The new line sorts between the two it might have been: the pages interleave.
  EXPECT_EQ(ambiguous.text(), "Name\nNombre\nLabel\nFooter");
  ASSERT_EQ(ambiguous.pageRanges().size(), 4u);
  EXPECT_EQ(ambiguous.pageRanges()[1].continuity, TextContinuity::unknown);
  EXPECT_EQ(ambiguous.pageRanges()[3].continuity, TextContinuity::unknown);

  // Unless the new line is unsure itself.
  TextAccumulator unsure;
  unsure.ingest(crowded, kScanDown, 1, std::nullopt, {});
  EXPECT_EQ(unsure.ingest(scanPage({recognisedLine("Nombre", 10, 103, 0.3)}), kScanDown, 2, 0, {}), TextContinuity::confirmed);
  EXPECT_EQ(accumulatorJSONTexts(unsure.lastContinuityIssues()),
            R"({"candidates":[{"lineIndex":0,"page":1},{"lineIndex":1,"page":1}],"lineIndex":0,)"
            R"("pixelIdentityAvailable":false,"reason":"lowConfidenceCorrespondence"})");
  EXPECT_EQ(accumulatorJSONTexts(unsure.lowConfidenceIssues()),
            R"({"confidence":0.3,"lineIndex":0,"page":2,"reason":"lowOCRConfidence"})");
}

TEST(ScanScrollTextAccumulatorTest, AContinuationKnowsItsAnchorLinesAndReportsTheirCorrections) {
  const auto anchor = scanPage({recognisedLine("Total 41 units", 10, 100, 0.7), recognisedLine("Shipped today", 10, 140, 0.7),
                                recognisedLine("Returned items", 10, 180, 0.7)});
  TextAccumulator accumulator;
  accumulator.seed(anchor);
  const auto page = scanPage({recognisedLine("Total 47 units", 10, 100, 0.9), recognisedLine("Shipped today", 10, 140, 0.9),
                              recognisedLine("Returned items", 10, 180, 0.5), recognisedLine("Next line", 10, 220, 0.9)});
  EXPECT_EQ(accumulator.ingest(page, kScanDown, 1, 0, {}), TextContinuity::confirmed);
  EXPECT_EQ(accumulator.text(), "Next line");
  EXPECT_EQ(accumulatorJSONTexts(accumulator.corrections()),
            R"({"anchorLineIndex":0,"lineIndex":0,"page":1,"text":"Total 47 units"})");
  EXPECT_EQ(accumulatorJSONTexts(accumulator.segments()),
            R"({"clipped":false,"lineIndex":3,"page":1,"textLength":9,"textOffset":0})");
}

TEST(ScanScrollTextAccumulatorTest, OffsetsCountCharactersAndLineFeeds) {
  TextAccumulator accumulator;
  accumulator.ingest(scanPage({accessibilityLine("a", 10, 100), accessibilityLine("\u00e9\u0301", 10, 140),
                               accessibilityLine("edge", 10, 590)}),
                     kScanDown, 1, std::nullopt, {});
  EXPECT_EQ(accumulatorJSONTexts(accumulator.segments()),
            R"({"clipped":false,"lineIndex":0,"page":1,"textLength":1,"textOffset":0})"
            R"({"clipped":false,"lineIndex":1,"page":1,"textLength":1,"textOffset":2})"
            R"({"clipped":true,"lineIndex":2,"page":1,"textLength":4,"textOffset":4})");
  EXPECT_EQ(accumulator.pageRanges(), (std::vector<TextAccumulator::PageRange>{{1, 0, 8, TextContinuity::initial}}));
  EXPECT_TRUE(accumulator.hasClippedEmittedLine());
  EXPECT_EQ(foundation::caseFromName<TextContinuity>("confirmed"), TextContinuity::confirmed);
  EXPECT_EQ(foundation::caseFromName<TextContinuity>("Confirmed"), std::nullopt);
}

}  // namespace
}  // namespace wayfern
