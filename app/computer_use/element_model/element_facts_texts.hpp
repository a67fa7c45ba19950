#pragma once
// The short texts and tests made of an element's facts (MacOSComputerElementFacts, read by the
// accessibility reader): role name, state, scroll capability, text parts, and the predicates that walks,
// folds and searches share.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/accessibility_reader/element_facts.hpp"
#include "app/computer_use/request_model/computer_read_accessibility_request.hpp"

namespace wayfern {

// The texts a rendering leaves out because its caller shows them elsewhere.
using ComputerAccessibilityTextExclusions = std::vector<ComputerAccessibilityTextField>;

// "checkbox", "close button", "search field"; a role without a name reads as its words ("AXComboBox":
// "combo box").
std::string roleDescription(const MacOSComputerElementFacts& facts);
// "on"/"off" for toggles, "expanded"/"collapsed" for disclosure triangles.
std::optional<std::string> stateDescription(const MacOSComputerElementFacts& facts);
// Nothing, or one text such as "scroll horizontal+vertical".
std::vector<std::string> scrollDescriptions(const MacOSComputerElementFacts& facts);
// The element's own texts in reading order, white space collapsed, empties and exclusions left out.
std::vector<std::string> textParts(const MacOSComputerElementFacts& facts,
                                   const ComputerAccessibilityTextExclusions& exclusions = {});

bool hasAttribute(const MacOSComputerElementFacts& facts, std::string_view name);
bool isGroupOrDialog(const MacOSComputerElementFacts& facts);
bool isToolbarTabGroupSheetOrDialog(const MacOSComputerElementFacts& facts);
bool isInteractive(const MacOSComputerElementFacts& facts);
// An action other than the passive ones, or a settable value.
bool hasMeaningfulAction(const MacOSComputerElementFacts& facts);

}  // namespace wayfern
