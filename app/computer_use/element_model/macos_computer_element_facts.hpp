#pragma once
// MacOSComputerElementFacts: the attribute facts of one element a walk keeps (role, texts, states,
// actions, scroll capabilities), stored as read, and the short texts and tests made of them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/request_model/computer_accessibility_capabilities.hpp"
#include "app/computer_use/request_model/computer_accessibility_text_selection.hpp"
#include "app/computer_use/request_model/computer_accessibility_vocabulary.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"
#include "app/computer_use/request_model/computer_search_vocabulary.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// The texts a rendering leaves out because its caller shows them elsewhere.
using ComputerAccessibilityTextExclusions = std::vector<ComputerAccessibilityTextField>;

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
  // Whether "AXSelected" is settable; known only when `selected` is.
  std::optional<bool> selectable;

  // "checkbox", "close button", "search field"; a role without a name stays as it is ("AXLink").
  std::string roleDescription() const;
  // "on"/"off" for toggles, "expanded"/"collapsed" for disclosure triangles.
  std::optional<std::string> stateDescription() const;
  // Nothing, or one text such as "scroll horizontal+vertical".
  std::vector<std::string> scrollDescriptions() const;
  // The element's own texts in reading order, white space collapsed, empties and exclusions left out.
  std::vector<std::string> textParts(const ComputerAccessibilityTextExclusions& exclusions = {}) const;

  bool hasAttribute(std::string_view name) const;
  bool isGroupOrDialog() const;
  bool isToolbarTabGroupSheetOrDialog() const;
  bool isInteractive() const;
  // An action other than the passive ones, or a settable value.
  bool hasMeaningfulAction() const;

  friend bool operator==(const MacOSComputerElementFacts&, const MacOSComputerElementFacts&) = default;
};

}  // namespace wayfern
