#include "app/computer_use/capture/capture_pixel_budget.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wayfern {
namespace {

TEST(CapturePixelBudget, CountsRoundedUpSidesAgainstFourThousandNinetySixSquared) {
  struct Row {
    const char* name;
    std::vector<platform::DesktopRect> windows;
    std::int64_t pixels;  // 0: over the budget or uncountable, with `failedPixels`
    std::int64_t failedPixels;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<Row> rows{
      {"exactly the budget", {{0, 0, 4096, 4096}}, 16777216, 0},
      {"one row more", {{0, 0, 4096, 4097}}, 0, 16781312},
      {"a fraction of a point counts as one", {{0, 0, 0.2, 10}}, 10, 0},
      {"halves round up", {{0, 0, 100.5, 50.2}}, 101 * 51, 0},
      {"the sum over windows", {{0, 0, 4096, 2048}, {0, 0, 4096, 2049}}, 0, 16781312},
      {"no width", {{0, 0, 0, 10}}, 0, kUncountableCapturePixels},
      {"infinite", {{0, 0, infinity, 10}}, 0, kUncountableCapturePixels},
      {"a product beyond 64 bits", {{0, 0, 4e18, 4e18}}, 0, kUncountableCapturePixels},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto counted = checkCapturePixelBudget(row.windows);
    if (row.pixels) {
      ASSERT_TRUE(counted.has_value());
      EXPECT_EQ(*counted, row.pixels);
    } else {
      ASSERT_FALSE(counted.has_value());
      EXPECT_EQ(counted.error(), ComputerCaptureFailure::of(ComputerCaptureFailure::Case::capturePixelBudgetExceeded, 0, row.failedPixels));
    }
  }
}

}  // namespace
}  // namespace wayfern
