#pragma once
// Rectangles of the computer-use records and the one way they are written for the model.
#include <algorithm>
#include <vector>

#include "foundation/json/json.hpp"

namespace wayfern {

// In a window's own points: origin at the window's top-left corner, y growing downwards.
struct ComputerWindowLocalBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const ComputerWindowLocalBounds&, const ComputerWindowLocalBounds&) = default;
};

// In the window server's global points: origin at the main display's top-left corner.
struct ComputerQuartzGlobalBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const ComputerQuartzGlobalBounds&, const ComputerQuartzGlobalBounds&) = default;
};

// {"x", "y", "width", "height"}: a whole value within the signed 64-bit range (negative zero as 0) is a
// JSON integer, any other value a JSON number.
foundation::Json boundsJSONValue(double x, double y, double width, double height);
foundation::Json boundsJSONValue(const ComputerWindowLocalBounds& bounds);
foundation::Json boundsJSONValue(const ComputerQuartzGlobalBounds& bounds);

// True when some element of the trees, at any depth, has bounds: what makes a rendering say its
// coordinate space.
template <class Element>
bool anyElementHasBounds(const std::vector<Element>& elements) {
  return std::any_of(elements.begin(), elements.end(), [](const Element& element) {
    return element.bounds.has_value() || anyElementHasBounds(element.children);
  });
}

// One coordinate by the same rule.
foundation::Json coordinateJSONValue(double value);

}  // namespace wayfern
