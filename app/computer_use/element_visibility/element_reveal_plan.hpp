#pragma once
// MacOSComputerElementRevealPlan: from what the element and each of its ancestors offer, which of them
// to use to bring the element into view, how, and in which order (innermost first), and what is left
// when a step did not take. Pure computation.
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
  // geometry: scroll the scroll area by its scroll bar.
  FOUNDATION_NAMED_NESTED_ENUM(Operation, action, cellAttribute, geometry);

  struct Step {
    std::size_t ancestorIndex = 0;  // 0 is the element itself, 1 its parent, ...
    Operation operation = Operation::action;
    friend bool operator==(const Step&, const Step&) = default;
  };

  // The capabilities run from the element outward; the plan ends at the first stop role. Empty when
  // nothing can be done.
  static std::vector<Step> plan(const std::vector<Capability>& capabilities);
  // What is left to do once `failed`, an action or cell step, did not bring the element into view (GTK
  // lists ScrollTo on every component and carries none out): its ancestor loses that capability and is
  // planned again from there on, so that the ancestors the step held back (its scroll area) get theirs.
  static std::vector<Step> fallThrough(std::vector<Capability>& capabilities, const Step& failed);
};

}  // namespace wayfern
