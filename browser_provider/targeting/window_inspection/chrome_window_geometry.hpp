#pragma once
// The geometry an extension reports for a Chrome window, and its distance to the source window's
// bounds as the window list gives them: the largest difference of left, top, width and height after
// the source's values are rounded to whole points.
#include <cstdint>
#include <optional>

#include "browser_provider/values/json/browser_program_json_value.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace browser_provider {

struct ChromeWindowBounds {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const ChromeWindowBounds&, const ChromeWindowBounds&) = default;
};

// "left", "top", "width" and "height" all integers (an unsigned one only within the signed range, no
// fractions), width and height above 0; nothing otherwise.
std::optional<ChromeWindowBounds> chromeWindowBounds(const BrowserProgramJSONValue& window);

// Nothing when a source value is not finite. Halves round away from zero (99.5 is 100, -0.5 is -1).
std::optional<std::int64_t> maximumGeometryDifference(const ChromeWindowBounds& window,
                                                      const platform::DesktopRect& source);

}  // namespace browser_provider
