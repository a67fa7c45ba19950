#include "app/computer_use/scan_scroll/model/scan_scroll_line.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

foundation::Json MacOSComputerScanScrollLine::jsonValue() const {
  foundation::JsonObject object{
      {"text", text},
      {"source", source},
      {"bounds", boundsJSONValue(frame)},
  };
  if (contentUnit) object.emplace("textScope", "intersectingAccessibilityContentUnit");
  if (associatedContentOutsideRegion) object.emplace("associatedContentOutsideRegion", true);
  if (contentIncomplete) object.emplace("contentIncomplete", true);
  if (confidence) object.emplace("confidence", *confidence);
  return object;
}

bool sharesColumn(const ComputerWindowLocalBounds& a, const ComputerWindowLocalBounds& b) {
  if (std::abs(a.x - b.x) <= 8) return true;
  const double wider = std::max(a.width, b.width);
  if (!(wider > 0)) return false;
  const double overlap = std::max(0.0, std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x));
  return overlap / wider >= 0.8;
}

}  // namespace wayfern
