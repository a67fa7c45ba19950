#include "browser_provider/approvals/bindings/browser_page_geometry.hpp"

namespace browser_provider {

foundation::Json BrowserPageScrollPoint::jsonValue() const { return foundation::JsonObject{{"x", x}, {"y", y}}; }

foundation::Json BrowserPageScrollDelta::jsonValue() const { return foundation::JsonObject{{"x", x}, {"y", y}}; }

bool isHorizontal(BrowserPageScrollDirection direction) {
  return direction == BrowserPageScrollDirection::left || direction == BrowserPageScrollDirection::right;
}

BrowserPageScrollDelta scrollDelta(BrowserPageScrollDirection direction, double distance) {
  switch (direction) {
    case BrowserPageScrollDirection::up: return {0, -distance};
    case BrowserPageScrollDirection::down: return {0, distance};
    case BrowserPageScrollDirection::left: return {-distance, 0};
    case BrowserPageScrollDirection::right: return {distance, 0};
  }
  return {};
}

}  // namespace browser_provider
