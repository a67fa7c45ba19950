#pragma once
// The directions in which an element can be paged, as the element facts report them. The full
// resolution (scroll-bar values, page controls, ancestors) belongs to the page-scroll code, which
// implements this interface; `MacOSComputerPageActionDirections` is the element's own answer: the
// directions of the page-scroll actions it offers, on the axes it has scroll bars for (every axis when
// it has none).
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_reader.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"

namespace wayfern {

class MacOSComputerPageScrollDirectionSource {
 public:
  virtual ~MacOSComputerPageScrollDirectionSource() = default;
  // Tried in the order up, down, left, right.
  virtual InspectResult<std::vector<ComputerAccessibilityPageScrollDirection>> resolvableDirections(
      const platform::AccessibilityElement& element, const std::vector<std::string>& actionNames,
      const MacOSComputerAccessibilityReader& reader) const = 0;
};

class MacOSComputerPageActionDirections final : public MacOSComputerPageScrollDirectionSource {
 public:
  InspectResult<std::vector<ComputerAccessibilityPageScrollDirection>> resolvableDirections(
      const platform::AccessibilityElement& element, const std::vector<std::string>& actionNames,
      const MacOSComputerAccessibilityReader& reader) const override;
};

}  // namespace wayfern
