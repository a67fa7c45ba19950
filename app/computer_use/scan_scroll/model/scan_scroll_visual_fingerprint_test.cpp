// The grey reduction of a region, the distance between two reductions, the shift search and the
// distinctive-overlap test.
#include "app/computer_use/scan_scroll/model/scan_scroll_visual_fingerprint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using GreyFingerprint = MacOSComputerScanScrollVisualFingerprint;
using testing::texturedFingerprint;
using testing::uniformFingerprint;

// 200 × 100 pixels, black on the left half and white on the right.
CapturedImage halfWhiteCapture(CapturedImagePixelLayout layout, std::uint8_t alpha = 255) {
  CapturedImage image;
  image.width = 200;
  image.height = 100;
  image.bytesPerRow = 200 * 4;
  image.layout = layout;
  image.bytes.assign(image.bytesPerRow * image.height, 0);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    for (std::uint32_t column = 100; column < image.width; ++column) {
      std::uint8_t* pixel = image.bytes.data() + row * image.bytesPerRow + column * 4;
      pixel[0] = pixel[1] = pixel[2] = 255;
      pixel[3] = alpha;
    }
  }
  return image;
}

// Each row copies the row `shift` rows further down in `previous`: content moved up by `shift` rows.
GreyFingerprint contentMovedUp(const GreyFingerprint& previous, int shift, std::uint32_t fillSeed) {
  GreyFingerprint current = texturedFingerprint(fillSeed);
  for (int row = 0; row + shift < GreyFingerprint::kRows; ++row) {
    for (int column = 0; column < GreyFingerprint::kColumns; ++column) {
      current.samples[row * GreyFingerprint::kColumns + column] = previous.at(row + shift, column);
    }
  }
  return current;
}

// Rows repeat every `period` rows, so every band has twins.
GreyFingerprint periodicRowsFingerprint(int period) {
  GreyFingerprint fingerprint = texturedFingerprint(3);
  for (int row = period; row < GreyFingerprint::kRows; ++row) {
    for (int column = 0; column < GreyFingerprint::kColumns; ++column) {
      fingerprint.samples[row * GreyFingerprint::kColumns + column] = fingerprint.at(row % period, column);
    }
  }
  return fingerprint;
}

TEST(ScanScrollVisualFingerprintTest, ReducesTheRegionOfTheCaptureScaledToItsPixels) {
  // The capture measures 100 × 50 points at 2 pixels per point.
  const auto whole = GreyFingerprint::reduced(halfWhiteCapture(CapturedImagePixelLayout::bgrx), {0, 0, 100, 50}, 100, 50);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->samples.size(), GreyFingerprint::kSampleCount);
  for (int row : {0, 128, 255}) {
    EXPECT_EQ(whole->at(row, 0), 0);
    EXPECT_EQ(whole->at(row, 31), 0);
    EXPECT_EQ(whole->at(row, 32), 255);
    EXPECT_EQ(whole->at(row, 63), 255);
  }
  const auto rightHalf = GreyFingerprint::reduced(halfWhiteCapture(CapturedImagePixelLayout::bgrx), {50, 0, 50, 50}, 100, 50);
  ASSERT_TRUE(rightHalf);
  EXPECT_EQ(*rightHalf, uniformFingerprint(255));
  // Straight alpha composes over black.
  const auto transparent =
      GreyFingerprint::reduced(halfWhiteCapture(CapturedImagePixelLayout::rgba, 0), {50, 0, 50, 50}, 100, 50);
  ASSERT_TRUE(transparent);
  EXPECT_EQ(*transparent, uniformFingerprint(0));
}

TEST(ScanScrollVisualFingerprintTest, GivesNothingForARegionOffTheImageOrASizeThatIsNotPositive) {
  const auto image = halfWhiteCapture(CapturedImagePixelLayout::bgrx);
  EXPECT_FALSE(GreyFingerprint::reduced(image, {150, 0, 20, 20}, 100, 50));
  EXPECT_FALSE(GreyFingerprint::reduced(image, {0, 0, 100, 50}, 0, 50));
  EXPECT_FALSE(GreyFingerprint::reduced(image, {0, 0, 100, 50}, 100, -1));
  CapturedImage cut = image;
  cut.bytes.resize(10);
  EXPECT_FALSE(GreyFingerprint::reduced(cut, {0, 0, 100, 50}, 100, 50));
}

TEST(ScanScrollVisualFingerprintTest, DistanceIsTheMeanSampleDifference) {
  GreyFingerprint halfThree = uniformFingerprint(0);
  std::fill(halfThree.samples.begin(), halfThree.samples.begin() + GreyFingerprint::kSampleCount / 2, 3);
  EXPECT_EQ(distance(uniformFingerprint(0), halfThree), 1.5);
  EXPECT_EQ(distance(uniformFingerprint(10), uniformFingerprint(7)), 3);
  EXPECT_EQ(distance(texturedFingerprint(1), texturedFingerprint(1)), 0);
  EXPECT_EQ(distance(GreyFingerprint{}, GreyFingerprint{}), std::numeric_limits<double>::infinity());
  EXPECT_EQ(distance(uniformFingerprint(0), GreyFingerprint{{1, 2}}), std::numeric_limits<double>::infinity());
}

TEST(ScanScrollVisualFingerprintTest, CorrelatedShiftFindsHowFarTheContentMoved) {
  const GreyFingerprint previous = texturedFingerprint(1);
  struct Case {
    std::string name;
    int shift;
    double regionHeight;
    double points;
  };
  const std::vector<Case> cases = {
      {"down by 20 rows", 20, 512, 40},
      {"down by 3 rows", 3, 256, 3},
      {"far down", 200, 256, 200},
      {"up by 37 rows", -37, 256, -37},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    GreyFingerprint current = texturedFingerprint(9);
    if (testCase.shift > 0) {
      current = contentMovedUp(previous, testCase.shift, 9);
    } else {
      // The content moved down: current row q + |s| shows previous row q.
      for (int row = 0; row - testCase.shift < GreyFingerprint::kRows; ++row) {
        for (int column = 0; column < GreyFingerprint::kColumns; ++column) {
          current.samples[(row - testCase.shift) * GreyFingerprint::kColumns + column] = previous.at(row, column);
        }
      }
    }
    const auto shift = correlatedShift(previous, current, testCase.regionHeight);
    ASSERT_TRUE(shift);
    EXPECT_DOUBLE_EQ(*shift, testCase.points);
  }
}

TEST(ScanScrollVisualFingerprintTest, CorrelatedShiftGivesNothingWithoutOneClearMatch) {
  // Shifts below 3 rows are never tried, so a page compared with itself has no match.
  EXPECT_FALSE(correlatedShift(texturedFingerprint(1), texturedFingerprint(1), 256));
  // A flat region has no contrast and so no candidate.
  EXPECT_FALSE(correlatedShift(uniformFingerprint(128), uniformFingerprint(128), 256));
  // Content repeating every 16 rows matches as well 16 rows further: no clear winner.
  EXPECT_FALSE(correlatedShift(periodicRowsFingerprint(16), contentMovedUp(periodicRowsFingerprint(16), 20, 5), 256));
  EXPECT_FALSE(correlatedShift(GreyFingerprint{}, texturedFingerprint(1), 256));
}

TEST(ScanScrollVisualFingerprintTest, OverlapBandIsDistinctiveWhenTexturedAndUnique) {
  struct Case {
    std::string name;
    GreyFingerprint fingerprint;
    ComputerSearchDirection direction;
    double fraction;
    bool distinctive;
  };
  const std::vector<Case> cases = {
      {"textured, bottom band", texturedFingerprint(1), ComputerSearchDirection::down, 0.75, true},
      {"textured, top band", texturedFingerprint(1), ComputerSearchDirection::up, 0.75, true},
      {"whole height: no other band to compare", texturedFingerprint(1), ComputerSearchDirection::down, 0, true},
      {"eight rows at fraction 1", texturedFingerprint(2), ComputerSearchDirection::down, 1, true},
      {"flat", uniformFingerprint(90), ComputerSearchDirection::down, 0.75, false},
      {"repeating rows", periodicRowsFingerprint(16), ComputerSearchDirection::down, 0.75, false},
      {"no samples", GreyFingerprint{}, ComputerSearchDirection::down, 0.75, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(overlapBandIsDistinctive(testCase.direction, testCase.fingerprint, testCase.fraction), testCase.distinctive);
  }
  // Only the eight bottom rows count at fraction 1: texture above them does not help a flat band.
  GreyFingerprint flatBottom = texturedFingerprint(4);
  std::fill(flatBottom.samples.end() - 8 * GreyFingerprint::kColumns, flatBottom.samples.end(), 50);
  EXPECT_FALSE(overlapBandIsDistinctive(ComputerSearchDirection::down, flatBottom, 1));
  EXPECT_TRUE(overlapBandIsDistinctive(ComputerSearchDirection::up, flatBottom, 1));
}

}  // namespace
}  // namespace wayfern
