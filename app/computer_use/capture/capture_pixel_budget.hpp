#pragma once
// The pixel budget of one capture: every window's sides rounded up to whole pixels, all windows
// together at most 4096 x 4096 pixels.
#include <cstdint>
#include <expected>
#include <limits>
#include <span>

#include "app/computer_use/request_model/computer_capture.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

inline constexpr std::int64_t kCapturePixelBudget = 4096LL * 4096LL;
// The pixels reported for a size that cannot be counted.
inline constexpr std::int64_t kUncountableCapturePixels = std::numeric_limits<std::int64_t>::max();

// One side in whole pixels: rounded up, or nothing when not positive or beyond 64 bits.
std::optional<std::int64_t> capturePixelSide(double points);

// The pixel count of the windows, or `capturePixelBudgetExceeded` with it (or with the uncountable
// figure when a side or a product cannot be counted).
std::expected<std::int64_t, ComputerCaptureFailure> checkCapturePixelBudget(std::span<const platform::DesktopRect> bounds);

}  // namespace wayfern
