#include "app/computer_use/capture/capture_pixel_budget.hpp"

#include <cmath>

namespace wayfern {

std::optional<std::int64_t> capturePixelSide(double points) {
  const auto rounded = std::ceil(points);
  // 2^63 itself is the first double beyond the 64-bit range.
  if (!(rounded > 0) || !(rounded < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::expected<std::int64_t, ComputerCaptureFailure> checkCapturePixelBudget(std::span<const platform::DesktopRect> bounds) {
  const auto uncountable = std::unexpected(
      ComputerCaptureFailure::of(ComputerCaptureFailure::Case::capturePixelBudgetExceeded, 0, kUncountableCapturePixels));
  std::int64_t sum = 0;
  for (const auto& rect : bounds) {
    const auto width = capturePixelSide(rect.width);
    const auto height = capturePixelSide(rect.height);
    std::int64_t pixels = 0;
    if (!width || !height || __builtin_mul_overflow(*width, *height, &pixels) || __builtin_add_overflow(sum, pixels, &sum)) {
      return uncountable;
    }
  }
  if (sum > kCapturePixelBudget) {
    return std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::capturePixelBudgetExceeded, 0, sum));
  }
  return sum;
}

}  // namespace wayfern
