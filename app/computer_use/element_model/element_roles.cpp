#include "app/computer_use/element_model/element_roles.hpp"

#include <algorithm>
#include <array>

#include "app/computer_use/element_model/element_text.hpp"

namespace wayfern {
namespace {

template <std::size_t N>
bool among(const std::array<std::string_view, N>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

constexpr std::array<std::string_view, 14> kControlRoles{
    "AXButton",   "AXCheckBox",           "AXRadioButton", "AXPopUpButton", "AXMenuButton",
    "AXMenuItem", "AXDisclosureTriangle", "AXSlider",      "AXIncrementor", "AXColorWell",
    "AXSplitter", "AXScrollBar",          "AXLink",        "AXTab"};
constexpr std::array<std::string_view, 4> kIndicatorRoles{"AXProgressIndicator", "AXBusyIndicator", "AXValueIndicator",
                                                          "AXLevelIndicator"};
constexpr std::array<std::string_view, 7> kGroupRoles{"AXGroup", "AXSplitGroup", "AXToolbar",    "AXTabGroup",
                                                      "AXSheet", "AXLayoutArea", "AXLayoutItem"};
constexpr std::array<std::string_view, 6> kValueFirstRoles{"AXStaticText", "AXHeading", "AXImage",
                                                           "AXHelpTag",    "AXRow",     "AXCell"};
constexpr std::array<std::string_view, 3> kToggleRoles{"AXCheckBox", "AXRadioButton", "AXDisclosureTriangle"};
constexpr std::array<std::string_view, 4> kTextRoles{"AXStaticText", "AXHeading", "AXImage", "AXHelpTag"};
constexpr std::array<std::string_view, 4> kMenuOpeningRoles{"AXComboBox", "AXMenuButton", "AXPopUpButton", "AXMenu"};
constexpr std::array<std::string_view, 2> kPassiveActions{"AXScrollToVisible", "AXShowMenu"};
constexpr std::string_view kBullet = "\u2022";

}  // namespace

bool isControlRole(std::string_view role) { return among(kControlRoles, role); }
bool isIndicatorRole(std::string_view role) { return among(kIndicatorRoles, role); }
bool isGroupRole(std::string_view role) { return among(kGroupRoles, role); }
bool isValueFirstRole(std::string_view role) { return among(kValueFirstRoles, role); }
bool isToggleRole(std::string_view role) { return among(kToggleRoles, role); }
bool isTextRole(std::string_view role) { return among(kTextRoles, role); }
bool isMenuOpeningRole(std::string_view role) { return among(kMenuOpeningRoles, role); }

bool isDialogSubrole(const std::optional<std::string>& subrole) {
  return subrole && (*subrole == "AXDialog" || *subrole == "AXSystemDialog");
}

bool isGroupOrDialog(std::string_view role, const std::optional<std::string>& subrole) {
  return isGroupRole(role) || isDialogSubrole(subrole);
}

bool hasMeaningfulAction(const std::vector<std::string>& actionNames, bool valueSettable) {
  if (valueSettable) return true;
  return std::any_of(actionNames.begin(), actionNames.end(),
                     [](const std::string& name) { return !among(kPassiveActions, name); });
}

bool isDecorativeListMarker(std::string_view role, const std::vector<std::string>& texts, bool meaningful) {
  if (role != "AXListMarker" || meaningful) return false;
  std::vector<std::string> remaining;
  for (const auto& text : texts) {
    if (auto collapsed = collapsedWhiteSpace(text); !collapsed.empty()) remaining.push_back(std::move(collapsed));
  }
  return remaining.size() == 1 && remaining.front() == kBullet;
}

}  // namespace wayfern
