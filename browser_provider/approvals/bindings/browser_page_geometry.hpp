#pragma once
// Points, wheel deltas, directions and buttons of pointer and scroll actions, in CSS pixels of the
// tab's viewport (origin top left). Every coordinate that reaches a request is finite.
#include <string_view>

#include "foundation/json/json.hpp"
#include "foundation/text/case_name.hpp"

namespace browser_provider {

struct BrowserPageScrollPoint {
  double x = 0;
  double y = 0;

  // {"x", "y"}, both numbers.
  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageScrollPoint&, const BrowserPageScrollPoint&) = default;
};

// Positive y scrolls down, positive x scrolls right.
struct BrowserPageScrollDelta {
  double x = 0;
  double y = 0;

  foundation::Json jsonValue() const;
  friend bool operator==(const BrowserPageScrollDelta&, const BrowserPageScrollDelta&) = default;
};

// Raw values are the case names.
FOUNDATION_NAMED_ENUM(BrowserPageScrollDirection, up, down, left, right)
FOUNDATION_NAMED_ENUM(BrowserPagePointerButton, left, middle, right)

// True for left and right.
bool isHorizontal(BrowserPageScrollDirection direction);
// The signed delta of `distance` pixels: up (0, -d), down (0, d), left (-d, 0), right (d, 0).
BrowserPageScrollDelta scrollDelta(BrowserPageScrollDirection direction, double distance);

}  // namespace browser_provider
