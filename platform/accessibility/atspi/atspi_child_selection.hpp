#pragma once
// Choosing an item of a list, table, tree, tab list or combo box as its container's selected child,
// over the container's AT-SPI Selection interface: what a click on the item does, without any input.
// An item offers it as the action "AXPick". A combo box's items sit in the menu it pops up (hidden
// while it is closed); the combo box itself is their container, and its value is the text of the item
// it holds chosen: writing another item's text chooses that item, without the menu opening. An item
// of the menu while it is open is clicked instead, which also closes the menu. A table
// that selects no child by its index (GTK 3's tree view of more than one column) is asked to select
// the item's row.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility/atspi/atspi_client_core.hpp"

namespace platform {

inline constexpr std::string_view kAtspiPickAction = "AXPick";

// {"AXPick"} for an item whose container selects children; nothing for any other element.
AccessibilityResult<std::vector<std::string>> atspiChildSelectionActionNames(AtspiClientCore& core, const AtspiTarget& target,
                                                                             const AtspiElementFacts& facts);
// Nullopt when `action` is no pick or the element is no such item; `failure` when the container
// refused the item or its selection does not hold it afterwards.
std::optional<AccessibilityResult<void>> performAtspiChildSelection(AtspiClientCore& core, const AtspiTarget& target,
                                                                    const AtspiElementFacts& facts, std::string_view action);

// A combo box that chooses its items through Selection: its AXValue reads and writes the chosen item.
bool isAtspiChoosingComboBox(const AtspiElementFacts& facts);
// The text of the chosen item; empty when none is chosen.
AccessibilityResult<AccessibilityValue> readAtspiComboBoxValue(AtspiClientCore& core, const AtspiTarget& target);
// `illegalArgument` for a value that is no text or names no item.
AccessibilityResult<void> writeAtspiComboBoxValue(AtspiClientCore& core, const AtspiTarget& target,
                                                  const AccessibilityValue& value);

}  // namespace platform
