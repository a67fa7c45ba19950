#include "browser_provider/targeting/window_inspection/chrome_window_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace browser_provider {
namespace {

std::optional<std::int64_t> integerMember(const BrowserProgramJSONValue& window, std::string_view name) {
  const auto* member = window.find(name);
  if (member == nullptr) return std::nullopt;
  if (const auto* integer = member->ifInteger()) return *integer;
  const auto* unsignedInteger = member->ifUnsignedInteger();
  if (unsignedInteger == nullptr || *unsignedInteger > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(*unsignedInteger);
}

}  // namespace

std::optional<ChromeWindowBounds> chromeWindowBounds(const BrowserProgramJSONValue& window) {
  if (window.ifObject() == nullptr) return std::nullopt;
  const auto left = integerMember(window, "left");
  const auto top = integerMember(window, "top");
  const auto width = integerMember(window, "width");
  const auto height = integerMember(window, "height");
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return ChromeWindowBounds{*left, *top, *width, *height};
}

std::optional<std::int64_t> maximumGeometryDifference(const ChromeWindowBounds& window,
                                                      const platform::DesktopRect& source) {
  // The standardized rectangle: a negative extent counts from the other edge.
  const double x = source.width < 0 ? source.x + source.width : source.x;
  const double y = source.height < 0 ? source.y + source.height : source.y;
  const std::array<double, 4> native{x, y, std::abs(source.width), std::abs(source.height)};
  if (!std::ranges::all_of(native, [](double value) { return std::isfinite(value); })) return std::nullopt;
  const std::array<std::int64_t, 4> chrome{window.left, window.top, window.width, window.height};
  std::int64_t largest = 0;
  for (std::size_t index = 0; index < native.size(); ++index) {
    const auto rounded = static_cast<std::int64_t>(std::round(native[index]));
    largest = std::max(largest, std::abs(chrome[index] - rounded));
  }
  return largest;
}

}  // namespace browser_provider
