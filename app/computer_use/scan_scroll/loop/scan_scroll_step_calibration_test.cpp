#include "app/computer_use/scan_scroll/loop/scan_scroll_step_calibration.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using testing::accessibilityLine;
using testing::scanPage;

// A dialog 600 points tall: a prompt and a column header above a list of rows 20 points apart from
// `firstRow` on, and the buttons below it. The rows show from y = 80 to 540.
MacOSComputerScanScrollPage dialogPage(int firstRow, bool withChrome = true) {
  std::vector<MacOSComputerScanScrollLine> lines;
  if (withChrome) {
    lines.push_back(accessibilityLine("Select items from the list below.", 10, 10));
    lines.push_back(accessibilityLine("Row", 10, 50, 200, 20));
  }
  for (int row = 0; row < 23; ++row) lines.push_back(accessibilityLine(fmt::format("Row {:04d}", firstRow + row), 10, 80 + 20 * row));
  if (withChrome) lines.push_back(accessibilityLine("Cancel OK", 200, 560));
  return scanPage(std::move(lines), 600);
}

TEST(ScanScrollStepCalibrationTest, TheMovingBandLiesBetweenTheLinesThatStoodStill) {
  struct Case {
    const char* name;
    MacOSComputerScanScrollPage previous;
    MacOSComputerScanScrollPage current;
    std::optional<ComputerWindowLocalBounds> band;
  };
  const Case cases[] = {
      {"a dialog's list moved under its prompt, header and buttons", dialogPage(1), dialogPage(11),
       ComputerWindowLocalBounds{0, 70, 400, 490}},
      {"a list that fills its region", dialogPage(1, false), dialogPage(11, false), std::nullopt},
      {"nothing moved", dialogPage(1), dialogPage(1), std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(scanScrollMovingBand(testCase.previous, testCase.current), testCase.band) << testCase.name;
  }
}

TEST(ScanScrollStepCalibrationTest, TheStandingLinesAreThoseOutsideTheMovingBand) {
  // The prompt, the header and the buttons: lines 0, 1 and 25.
  EXPECT_EQ(scanScrollStandingLines(dialogPage(1), dialogPage(11)), (std::set<int>{0, 1, 25}));
  EXPECT_TRUE(scanScrollStandingLines(dialogPage(1, false), dialogPage(11, false)).empty());
}

TEST(ScanScrollStepCalibrationTest, TheStepFitsTheMovingBandAndTheMotionMeasured) {
  struct Case {
    const char* name;
    std::optional<double> requested;  // the request whose motion was measured, and how far it went
    double moved;
    double distance;
  };
  // Pages without images keep no edge reserve: 0.75 of the band of 490 is 368.
  const Case cases[] = {
      {"no motion measured yet: half the region", std::nullopt, 0, 300},
      {"one point of motion per point: the band's step", 300, 300, 368},
      {"a wheel click goes further than assumed: the band's step scaled down", 300, 390, 283},
      {"less motion than asked is no reason to ask for more", 300, 200, 368},
  };
  for (const auto& testCase : cases) {
    MacOSComputerScanScrollMotionCalibration calibration;
    if (testCase.requested) calibration.record(dialogPage(1), dialogPage(11), *testCase.requested, testCase.moved);
    EXPECT_EQ(calibration.step(dialogPage(11), ComputerSearchDirection::down).distance, testCase.distance) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
