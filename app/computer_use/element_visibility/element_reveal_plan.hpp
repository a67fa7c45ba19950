#pragma once
// MacOSComputerElementRevealPlan: from what the element and each of its ancestors offer, which of them
// to use to bring the element into view, how, and in which order (innermost first); and how far a
// scroll bar must move to put the element in the middle of its scroll area. Pure computation.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/case_name.hpp"

namespace wayfern {

struct MacOSComputerElementRevealPlan {
  struct Capability {
    std::optional<std::string> role;
    std::vector<std::string> actions;
    // An "AXCell" without the "AXScrollToVisible" action whose "AXScrollToVisible" attribute is settable.
    bool cellAttributeSettable = false;
    friend bool operator==(const Capability&, const Capability&) = default;
  };

  // action: perform "AXScrollToVisible"; cellAttribute: set the cell's "AXScrollToVisible" to true;
  // geometry: scroll the scroll area by its scroll bars.
  FOUNDATION_NAMED_NESTED_ENUM(Operation, action, cellAttribute, geometry);

  struct Step {
    std::size_t ancestorIndex = 0;  // 0 is the element itself, 1 its parent, ...
    Operation operation = Operation::action;
    friend bool operator==(const Step&, const Step&) = default;
  };

  // The capabilities run from the element outward; the plan ends at the first stop role. Empty when
  // nothing can be done.
  static std::vector<Step> plan(const std::vector<Capability>& capabilities);

  // The scroll bar value, 0 to 1, that brings the element to the container's centre along one axis (or,
  // when it is longer than the container, its leading edge to the container's); none when no write is
  // needed or possible.
  static std::optional<double> scrollFraction(std::optional<double> current, double elementMinimum,
                                              double elementMaximum, double containerMinimum,
                                              double containerMaximum, double contentMinimum,
                                              double contentMaximum);
};

}  // namespace wayfern
