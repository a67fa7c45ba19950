// The continuation anchor: its saved image reloaded only when the bytes still have their digest, and the
// staged verification, each stage refusing with its own reason.
#include "app/computer_use/scan_scroll/alignment/scan_scroll_anchor_verification.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "app/computer_use/scan_scroll/alignment/testing/scan_scroll_alignment_test_pages.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Verification = MacOSComputerScanScrollAnchorVerification;
using ::wayfern::testing::distinctLinesDocument;
using ::wayfern::testing::documentLines;
using ::wayfern::testing::imagePage;
using ::wayfern::testing::imageRows;

std::string invoiceText(std::uint32_t line) { return "Invoice " + std::to_string(2000 + line) + " paid in full"; }

TEST(ScanScrollAnchorImageTest, ReloadsOnlyTheUnchangedRegularFileItsDigestNames) {
  foundation::testing::TemporaryDirectory directory;
  const auto png = testing::pngOf(imageRows(distinctLinesDocument(), 0, 100));
  const auto file = directory.path() / "page-0001.png";
  foundation::testing::writeTestFile(file, std::string(png.begin(), png.end()));
  const MacOSComputerScanScrollAnchorArtifact artifact{file.string(), foundation::sha256(png)};
  EXPECT_EQ(loadImage(artifact), png);

  const auto link = directory.path() / "link.png";
  std::filesystem::create_symlink(file, link);
  const auto edited = directory.path() / "edited.png";
  foundation::testing::writeTestFile(edited, std::string(png.begin(), png.end()) + "x");
  const auto oversized = directory.path() / "oversized.png";
  foundation::testing::writeTestFile(oversized, "");
  std::filesystem::resize_file(oversized, Verification::kMaximumImageBytes + 1);  // sparse: costs no disk
  for (const auto& path : {link, edited, oversized, directory.path() / "missing.png", directory.path()}) {
    EXPECT_EQ(loadImage({path.string(), artifact.digest}), std::nullopt) << path;
  }
}

class ScanScrollAnchorVerificationTest : public ::testing::Test {
 protected:
  ScanScrollAnchorVerificationTest() : pixels_(imageRows(distinctLinesDocument(), 300, 300)) {}

  MacOSComputerScanScrollPage page(const CapturedImage& pixels) const {
    auto result = imagePage(pixels, documentLines(10, 20, 300, invoiceText));
    result.position = MacOSComputerScrollPosition{300, 0, 2100};
    return result;
  }
  MacOSComputerScanScrollPage anchor() const { return page(pixels_); }

  CapturedImage pixels_;
};

TEST_F(ScanScrollAnchorVerificationTest, TheSamePageVerifiesWithEveryLinePaired) {
  auto current = anchor();
  current.windowFrame.x += 300;  // the window moved on the screen; its region did not
  current.locatedLines[3].text = "Invoice 2013 paid in fu11";  // read with one wrong character, pixels identical
  const auto verification = Verification::verify(anchor(), current);
  EXPECT_EQ(verification.reasons, std::vector<std::string>{});
  EXPECT_EQ(verification.method, "stationaryPixelsAndLocatedText");
  std::map<int, int> everyLine;
  for (int line = 0; line < 10; ++line) everyLine[line] = line;
  EXPECT_EQ(verification.pairs, everyLine);
  const auto json = verification.jsonValue();
  EXPECT_EQ(*foundation::findMember(*json.ifObject(), "matched"), foundation::Json(true));
  EXPECT_EQ(*foundation::findMember(*json.ifObject(), "ocrTextExactlyEqual"), foundation::Json(false));
  EXPECT_EQ(*foundation::findMember(*json.ifObject(), "zeroShiftPixelError"), foundation::Json(0.0));
  EXPECT_EQ(*foundation::writeJson(*foundation::findMember(*json.ifObject(), "failedPixelCells")), "[]");
}

TEST_F(ScanScrollAnchorVerificationTest, EachStageRefusesWithItsReason) {
  auto relaunched = anchor();
  relaunched.identity.process.startMicroseconds += 1;
  auto resized = anchor();
  resized.windowFrame.height += 20;
  auto scrolled = anchor();
  scrolled.position->value = 330;
  auto undecodable = anchor();
  undecodable.regionPNG = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
  auto caret = pixels_;
  for (std::uint32_t y = 40; y < 58; ++y) {
    for (std::uint32_t x = 200; x < 202; ++x) std::fill_n(caret.bytes.begin() + static_cast<std::ptrdiff_t>(y * caret.bytesPerRow + x * 4), 3, 0);
  }
  auto extraLine = anchor();
  extraLine.locatedLines.push_back(testing::recognisedLine("A line the anchor never showed", 10, 280, 0.95, 360, 18));

  struct Case {
    const char* name;
    MacOSComputerScanScrollPage current;
    std::vector<std::string> reasons;
    std::string method;
  };
  const Case cases[] = {
      {"relaunched", relaunched, {"windowIdentityMatches"}, "targetIdentityGeometryAndPosition"},
      {"resized", resized, {"regionGeometryMatches"}, "targetIdentityGeometryAndPosition"},
      {"scrolled", scrolled, {"scrollPositionMatches"}, "targetIdentityGeometryAndPosition"},
      {"undecodable", undecodable, {"stationaryPixelsAvailable"}, "stationaryPixelsAndLocatedText"},
      {"blinking caret", page(caret), {"stationaryPixelsMatch"}, "stationaryPixelsAndLocatedText"},
      {"another line", extraLine, {"locatedTextMatches"}, "stationaryPixelsAndLocatedText"},
  };
  for (const auto& c : cases) {
    const auto verification = Verification::verify(anchor(), c.current);
    EXPECT_EQ(verification.reasons, c.reasons) << c.name;
    EXPECT_EQ(verification.method, c.method) << c.name;
  }
  const auto caretVerification = Verification::verify(anchor(), page(caret));
  EXPECT_EQ(*foundation::writeJson(caretVerification.checks.at("failedPixelCells")),
            R"([{"changedFraction":0.018947368421052633,"column":4,"error":4.831578947368421,"row":1}])");
}

TEST_F(ScanScrollAnchorVerificationTest, AnOverlayScrollBarOnBothPagesIsLeftOutOfThePixels) {
  const ComputerWindowLocalBounds bar{390, 0, 8, 300};  // 2 % of the region
  auto shownBar = pixels_;
  for (std::uint32_t y = 0; y < 300; ++y) std::fill_n(shownBar.bytes.begin() + static_cast<std::ptrdiff_t>(y * shownBar.bytesPerRow + 390 * 4), 8 * 4, 90);
  auto withBar = anchor();
  withBar.scrollBarFrames = {bar};
  auto current = page(shownBar);
  current.scrollBarFrames = {bar};
  const auto verification = Verification::verify(withBar, current);
  EXPECT_EQ(verification.reasons, std::vector<std::string>{});
  EXPECT_EQ(*foundation::writeJson(verification.checks.at("excludedVerifiedScrollBars")), R"([{"height":300,"width":8,"x":390,"y":0}])");

  current.scrollBarFrames = {{390, 0, 8, 290}};  // not the anchor's bar: its pixels count
  EXPECT_EQ(Verification::verify(withBar, current).reasons, std::vector<std::string>{"stationaryPixelsMatch"});
}

TEST_F(ScanScrollAnchorVerificationTest, PagesWithoutImagesNeedTheExactAccessibilityContent) {
  auto accessibilityPage = [](std::string fingerprint) {
    auto result = testing::scanPage(documentLines(10, 14, 300, invoiceText));
    result.accessibilityFingerprint = std::move(fingerprint);
    return result;
  };
  const auto same = Verification::verify(accessibilityPage("list|a"), accessibilityPage("list|a"));
  EXPECT_EQ(same.reasons, std::vector<std::string>{});
  EXPECT_EQ(same.method, "exactAccessibilityAnchor");
  EXPECT_EQ(same.checks.at("verificationScope"), foundation::Json("accessibilityObservation"));
  EXPECT_EQ(same.pairs, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

  EXPECT_EQ(Verification::verify(accessibilityPage("list|a"), accessibilityPage("list|b")).reasons,
            std::vector<std::string>{"accessibilityAnchorMatches"});
  auto truncated = accessibilityPage("list|a");
  truncated.accessibilityTruncated = true;
  const auto subset = Verification::verify(accessibilityPage("list|a"), truncated);
  EXPECT_EQ(subset.checks.at("verificationScope"), foundation::Json("observedAccessibilitySubset"));
  EXPECT_EQ(subset.checks.at("accessibilityCoverageComplete"), foundation::Json(false));
}

}  // namespace
}  // namespace wayfern
