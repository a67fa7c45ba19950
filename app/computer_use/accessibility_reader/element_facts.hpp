#pragma once
// MacOSComputerElementFacts: the compact, comparable description of one element read before and after
// an action: role, names, value, states, actions, settable attributes and scrolling. A few single reads
// and one batched read shaped by the role (text elements add their selection, scrolling containers
// their scroll bars).
#include <optional>
#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_batch.hpp"
#include "app/computer_use/accessibility_reader/page_scroll_directions.hpp"
#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// A record: what one read of an element found, compared before and after an action.
struct MacOSComputerElementFacts {
  std::optional<std::string> identifier;
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<std::string> description;
  std::optional<std::string> help;
  std::optional<std::string> selectedText;
  std::optional<ComputerAccessibilityTextRange> selectedTextRange;
  std::optional<bool> focused;
  std::optional<bool> selected;
  std::vector<std::string> actionNames;
  std::vector<ComputerAccessibilitySettableAttribute> settableAttributes;
  std::vector<ComputerScrollAxis> scrollAxes;
  std::vector<ComputerAccessibilityPageScrollDirection> pageScrollDirections;
  std::optional<std::vector<ComputerAccessibilityTextRange>> selectedTextRanges;
  std::optional<foundation::Json> nativeValueEvidence;
  std::optional<std::string> url;
  std::optional<bool> enabled;
  // Whether "AXSelected" is settable; asked only when it has a value.
  std::optional<bool> selectable;
  friend bool operator==(const MacOSComputerElementFacts&, const MacOSComputerElementFacts&) = default;
};

// The semantic requests in their order: nine always, the three of the text selection, the two scroll bars.
std::vector<MacOSComputerAccessibilityBatchRequest> semanticBatchRequests(bool includesTextSelection, bool scrolls);

// Without `actionDetails` the settable attributes and page-scroll directions, a few calls each, are
// left empty: a tree walk describes elements without them. `knownActionNames`: the element's action
// names as readActionNames answered them to the caller a moment ago, not asked again.
InspectResult<MacOSComputerElementFacts> readElementFacts(
    const platform::AccessibilityElement& element, const MacOSComputerAccessibilityReader& reader,
    const MacOSComputerPageScrollDirectionSource& pageScroll, bool actionDetails = true,
    std::optional<std::vector<std::string>> knownActionNames = std::nullopt);

}  // namespace wayfern
