#pragma once
// The role vocabulary shared by walks, folds, searches and reveals: the role sets (the text-input and
// scroll-container sets are the reader's own), the passive actions and the list-marker test.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"

namespace wayfern {

bool isControlRole(std::string_view role);
bool isIndicatorRole(std::string_view role);
bool isGroupRole(std::string_view role);
// "AXStaticText", "AXHeading", "AXImage", "AXHelpTag", "AXRow", "AXCell": their value reads first.
bool isValueFirstRole(std::string_view role);
bool isToggleRole(std::string_view role);
// The roles whose texts are handed to an owner: "AXStaticText", "AXHeading", "AXImage", "AXHelpTag".
bool isTextRole(std::string_view role);
// The roles whose press opens a menu (a combo box, a menu button, a menu bar's menu), which takes the
// pointer and the keyboard while it is open.
bool isMenuOpeningRole(std::string_view role);
bool isDialogSubrole(const std::optional<std::string>& subrole);

bool isGroupOrDialog(std::string_view role, const std::optional<std::string>& subrole);

// True when the value is settable or some action is neither "AXScrollToVisible" nor "AXShowMenu".
bool hasMeaningfulAction(const std::vector<std::string>& actionNames, bool valueSettable);

// An "AXListMarker" without meaningful actions whose only non-blank text is the bullet "•".
bool isDecorativeListMarker(std::string_view role, const std::vector<std::string>& texts, bool meaningful);

}  // namespace wayfern
