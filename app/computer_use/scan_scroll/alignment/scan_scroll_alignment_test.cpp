// Alignment of synthetic page pairs whose true offset is known: movement down, up, none and beyond the
// page; repeated rows that fool a match on pixels alone; noise; a band that moves while the rest stands;
// the outcomes without images or with incompatible pages; and the record's JSON and timing.
#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"

#include <gtest/gtest.h>

#include <random>

#include "app/computer_use/scan_scroll/alignment/testing/scan_scroll_alignment_test_pages.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Alignment = MacOSComputerScanScrollAlignment;
using ::wayfern::testing::distinctLinesDocument;
using ::wayfern::testing::documentLines;
using ::wayfern::testing::imagePage;
using ::wayfern::testing::imageRows;
using ::wayfern::testing::repeatedLinesDocument;

constexpr std::uint32_t kPageHeight = 300;

std::string shipmentText(std::uint32_t line) { return "Shipment " + std::to_string(1000 + line) + " left the depot"; }

TEST(ScanScrollAlignmentTest, ProvesTheTrueOffsetOfPagesOfADocument) {
  const auto document = distinctLinesDocument();
  struct Case {
    const char* name;
    std::uint32_t previousOffset;
    std::uint32_t currentOffset;
    ComputerSearchDirection direction;
    std::optional<double> visualTranslation;
    std::string method;
  };
  const Case cases[] = {
      {"down", 0, 120, ComputerSearchDirection::down, 120, "visionTranslation+pixelVerification"},
      {"up", 600, 510, ComputerSearchDirection::up, -90, "visionTranslation+pixelVerification"},
      {"none", 300, 300, ComputerSearchDirection::down, std::nullopt, "unverified"},
      {"beyond the page", 0, 420, ComputerSearchDirection::down, std::nullopt, "unverified"},
      {"against the direction", 0, 120, ComputerSearchDirection::up, std::nullopt, "unverified"},
  };
  for (const auto& c : cases) {
    const auto previous = imagePage(imageRows(document, c.previousOffset, kPageHeight));
    const auto current = imagePage(imageRows(document, c.currentOffset, kPageHeight));
    const auto alignment = Alignment::align(previous, current, c.direction, true);
    EXPECT_EQ(alignment.visualTranslation, c.visualTranslation) << c.name;
    EXPECT_EQ(alignment.textTranslation, c.visualTranslation) << c.name;
    EXPECT_EQ(alignment.method, c.method) << c.name;
    EXPECT_TRUE(alignment.visualApplicable) << c.name;
    if (c.visualTranslation) {
      EXPECT_EQ(alignment.pixelError, 0) << c.name;
      EXPECT_EQ(alignment.reason, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(alignment.reason, "ambiguousOrChangedVisualOverlap") << c.name;
    }
  }
}

TEST(ScanScrollAlignmentTest, RepeatedRowsAreRefusedUnlessTheTextTellsTheTrueShift) {
  // Every row draws the same marks, so the pixels agree at every multiple of the row pitch.
  const auto document = repeatedLinesDocument();
  const auto previousPixels = imageRows(document, 0, kPageHeight);
  const auto currentPixels = imageRows(document, 120, kPageHeight);

  const auto unnamed = Alignment::align(imagePage(previousPixels), imagePage(currentPixels), ComputerSearchDirection::down, true);
  EXPECT_EQ(unnamed.visualTranslation, std::nullopt);
  EXPECT_EQ(unnamed.textTranslation, std::nullopt);
  EXPECT_EQ(unnamed.method, "unverified");

  const auto previous = imagePage(previousPixels, documentLines(0, 10, 0, shipmentText));
  const auto current = imagePage(currentPixels, documentLines(4, 14, 120, shipmentText));
  // The registration alone may well land on another multiple of the pitch; the text anchors admit only
  // the true shift.
  const auto named = Alignment::align(previous, current, ComputerSearchDirection::down, true);
  EXPECT_EQ(named.visualTranslation, 120);
  EXPECT_EQ(named.textTranslation, 120);
  EXPECT_TRUE(named.method == "textAnchors+pixelVerification" || named.method == "visionTranslation+pixelVerification")
      << named.method;
  const std::map<int, int> pairs{{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}};
  EXPECT_EQ(named.verifiedLinePairs, pairs);
}

TEST(ScanScrollAlignmentTest, CaptureNoiseStillVerifiesButAChangedOverlapDoesNot) {
  const auto document = distinctLinesDocument();
  const auto previous = imagePage(imageRows(document, 0, kPageHeight));
  auto noisy = imageRows(document, 150, kPageHeight);
  std::mt19937 random(3);
  for (std::size_t offset = 0; offset < noisy.bytes.size(); ++offset) {
    if (offset % 4 == 3) continue;
    const int value = noisy.bytes[offset] + static_cast<int>(random() % 5) - 2;
    noisy.bytes[offset] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
  const auto verified = Alignment::align(previous, imagePage(noisy), ComputerSearchDirection::down, true);
  EXPECT_EQ(verified.visualTranslation, 150);
  ASSERT_TRUE(verified.pixelError.has_value());
  EXPECT_GT(*verified.pixelError, 0);
  EXPECT_LE(*verified.pixelError, 2);

  // The overlap shows other content than the pages before: nothing is proven.
  auto changed = imageRows(document, 150, kPageHeight);
  const auto other = imageRows(document, 1500, kPageHeight);
  std::copy(other.bytes.begin(), other.bytes.begin() + static_cast<std::ptrdiff_t>(200 * other.bytesPerRow), changed.bytes.begin());
  const auto refused = Alignment::align(previous, imagePage(changed), ComputerSearchDirection::down, true);
  EXPECT_EQ(refused.visualTranslation, std::nullopt);
  EXPECT_EQ(refused.displacementTranslation, std::nullopt);
}

TEST(ScanScrollAlignmentTest, ABandMovingInAStillRegionIsAlignedOnItsOwn) {
  // Rows 100 to 220 show a carousel of its own lines that moved up by 20 points; the rest stands still.
  const auto still = imageRows(distinctLinesDocument(), 0, kPageHeight);
  const auto carousel = distinctLinesDocument(400, 600);
  const auto carouselText = [](std::uint32_t line) { return "Featured offer number " + std::to_string(line); };
  const auto pageShowing = [&](std::uint32_t carouselOffset) {
    auto pixels = still;
    const auto band = imageRows(carousel, carouselOffset, 120);
    std::copy(band.bytes.begin(), band.bytes.end(), pixels.bytes.begin() + static_cast<std::ptrdiff_t>(100 * pixels.bytesPerRow));
    auto lines = documentLines(1, 3, carouselOffset, carouselText);
    for (auto& line : lines) line.frame.y += 100;
    return imagePage(pixels, lines);
  };
  const auto alignment = Alignment::align(pageShowing(0), pageShowing(20), ComputerSearchDirection::down, true);
  EXPECT_EQ(alignment.method, "interiorMotion+pixelVerification");
  EXPECT_EQ(alignment.displacementTranslation, 20);
  EXPECT_EQ(alignment.visualTranslation, std::nullopt);
  EXPECT_EQ(alignment.textTranslation, std::nullopt);  // two anchors are not enough for the text alone
  const auto* band = foundation::findMember(alignment.diagnostics, "localMotionBand");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(*foundation::findMember(*band->ifObject(), "displacementY"), foundation::Json(20.0));

  // The nested alignment of the band never looks for a band of its own.
  const auto withoutLocalMotion = Alignment::align(pageShowing(0), pageShowing(20), ComputerSearchDirection::down, false);
  EXPECT_EQ(withoutLocalMotion.displacementTranslation, std::nullopt);
  EXPECT_EQ(foundation::findMember(withoutLocalMotion.diagnostics, "localMotionBand"), nullptr);
}

TEST(ScanScrollAlignmentTest, AStickyHeaderThatChangedLeavesTheInteriorAndASeamToProveTheMotion) {
  const auto document = distinctLinesDocument();
  const auto withHeader = [&](std::uint32_t offset, std::uint8_t shade) {
    auto pixels = imageRows(document, offset, kPageHeight);
    std::fill_n(pixels.bytes.begin(), 12 * pixels.bytesPerRow, shade);  // inside the inset of 15 rows
    return imagePage(pixels, documentLines(offset / 30 + 1, offset / 30 + 9, offset, shipmentText));
  };
  const auto alignment = Alignment::align(withHeader(0, 40), withHeader(120, 220), ComputerSearchDirection::down, true);
  EXPECT_EQ(alignment.method, "verifiedMotion+stablePixelSeam");
  EXPECT_EQ(alignment.visualTranslation, 120);
  EXPECT_EQ(alignment.displacementTranslation, 120);
  EXPECT_EQ(alignment.verifiedSeamY, 90);  // the centre of the overlap
  EXPECT_EQ(alignment.pixelError, std::nullopt);
  const auto* evidence = foundation::findMember(alignment.diagnostics, "interiorMotionEvidence");
  ASSERT_NE(evidence, nullptr);
  EXPECT_EQ(*foundation::findMember(*evidence->ifObject(), "wholeInteriorVerified"), foundation::Json(true));
  EXPECT_EQ(*foundation::findMember(*evidence->ifObject(), "insetPixels"), foundation::Json(15));
}

// A registration that cannot be performed, as a platform one may fail.
class FailingImageRegistration final : public ImageRegistration {
 public:
  std::expected<std::optional<ImageRegistrationTranslation>, ImageRegistrationFailure> translate(
      const MacOSComputerScanScrollRaster&, const MacOSComputerScanScrollRaster&) const override {
    return std::unexpected(ImageRegistrationFailure{"no registration"});
  }
};

TEST(ScanScrollAlignmentTest, OutcomesWithoutImagesOrWithoutComparablePagesSayWhy) {
  const auto document = distinctLinesDocument();
  const auto pixels = imageRows(document, 0, kPageHeight);
  const auto lines = [](std::uint32_t count, double offset) {
    return documentLines(4, 4 + count, offset, shipmentText);
  };
  auto restarted = imagePage(pixels);
  restarted.identity.process.startSeconds += 1;
  CapturedImage blank = pixels;
  std::fill(blank.bytes.begin(), blank.bytes.end(), std::uint8_t{200});
  auto withoutImage = imagePage(pixels);
  withoutImage.regionPNG.reset();
  const FailingImageRegistration failing;

  struct Case {
    const char* name;
    MacOSComputerScanScrollPage previous;
    MacOSComputerScanScrollPage current;
    ComputerSearchDirection direction;
    MacOSComputerScanScrollAlignmentEnvironment environment;
    std::string method;
    std::optional<std::string> reason;
    std::optional<double> textTranslation;
  };
  const Case cases[] = {
      {"sideways", imagePage(pixels), imagePage(pixels), ComputerSearchDirection::left, {}, "unverified",
       "incompatibleGeometryOrDirection", std::nullopt},
      {"process restarted", imagePage(pixels), restarted, ComputerSearchDirection::down, {}, "unverified",
       "incompatibleGeometryOrDirection", std::nullopt},
      {"accessibility, three anchors", testing::scanPage(lines(3, 0), kPageHeight), testing::scanPage(lines(3, 60), kPageHeight),
       ComputerSearchDirection::down, {}, "accessibilityTextAnchors", std::nullopt, 60},
      {"accessibility, two anchors", testing::scanPage(lines(2, 0), kPageHeight), testing::scanPage(lines(2, 60), kPageHeight),
       ComputerSearchDirection::down, {}, "unverified", "insufficientDistinctTextAnchors", std::nullopt},
      {"one image missing", imagePage(pixels), withoutImage, ComputerSearchDirection::down, {}, "unverified",
       "visualRegistrationUnavailable", std::nullopt},
      {"blank region", imagePage(blank), imagePage(blank), ComputerSearchDirection::down, {}, "unverified",
       "ambiguousOrChangedVisualOverlap", std::nullopt},
      {"registration failed", imagePage(blank), imagePage(blank), ComputerSearchDirection::down, {&failing, nullptr, {}}, "unverified",
       "visionRegistrationFailed", std::nullopt},
      {"cancelled", imagePage(pixels), imagePage(pixels), ComputerSearchDirection::down, {nullptr, nullptr, [] { return true; }},
       "unverified", "visualRegistrationUnavailable", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto alignment = Alignment::align(c.previous, c.current, c.direction, true, c.environment);
    EXPECT_EQ(alignment.method, c.method) << c.name;
    EXPECT_EQ(alignment.reason, c.reason) << c.name;
    EXPECT_EQ(alignment.textTranslation, c.textTranslation) << c.name;
    EXPECT_EQ(alignment.visualTranslation, std::nullopt) << c.name;
  }
}

TEST(ScanScrollAlignmentTest, WritesItsEvidenceAndRecordsItsTimeInTheScanMetrics) {
  const auto document = repeatedLinesDocument();
  const auto previous = imagePage(imageRows(document, 0, kPageHeight), documentLines(0, 10, 0, shipmentText));
  const auto current = imagePage(imageRows(document, 60, kPageHeight), documentLines(2, 12, 60, shipmentText));
  foundation::VirtualClock clock;
  MacOSComputerScanScrollMetrics metrics(clock, 15000);
  const auto alignment = Alignment::align(previous, current, ComputerSearchDirection::down, true, {nullptr, &metrics, {}});
  auto json = alignment.jsonValue();
  auto& object = *json.ifObject();
  EXPECT_EQ(*foundation::findString(object, "visualRegistrationStatus"), "verified");
  EXPECT_EQ(*foundation::findMember(object, "visualTranslationY"), foundation::Json(60.0));
  EXPECT_EQ(*foundation::findMember(object, "meanPixelError"), foundation::Json(0.0));
  EXPECT_EQ(*foundation::writeJson(*foundation::findMember(object, "pixelVerifiedLinePairs")),
            R"([{"line":0,"previousLine":2},{"line":1,"previousLine":3},{"line":2,"previousLine":4},)"
            R"({"line":3,"previousLine":5},{"line":4,"previousLine":6},{"line":5,"previousLine":7},)"
            R"({"line":6,"previousLine":8},{"line":7,"previousLine":9}])");
  const auto* diagnostics = foundation::findMember(object, "diagnostics");
  ASSERT_NE(diagnostics, nullptr);
  EXPECT_EQ(*foundation::findMember(*diagnostics->ifObject(), "distinctTextAnchorCount"), foundation::Json(8));
  EXPECT_EQ(*foundation::findMember(*diagnostics->ifObject(), "textCandidateY"), foundation::Json(60.0));
  EXPECT_EQ(metrics.state().counts.at("registrationMs"), 1);

  const auto accessibility = Alignment::align(testing::scanPage({}), testing::scanPage({}), ComputerSearchDirection::down, true);
  EXPECT_EQ(*foundation::writeJson(accessibility.jsonValue()),
            R"({"diagnostics":{"distinctTextAnchorCount":0},"method":"unverified",)"
            R"("reason":"insufficientDistinctTextAnchors","visualRegistrationStatus":"notApplicable"})");
}

}  // namespace
}  // namespace wayfern
