#include "app/computer_use/accessibility_reader/accessibility_role_sets.hpp"

#include <algorithm>
#include <array>

namespace wayfern {
namespace {

constexpr std::array<std::string_view, 5> kTextInputRoles{"AXTextField", "AXTextArea", "AXComboBox", "AXDateField",
                                                          "AXTimeField"};
constexpr std::array<std::string_view, 7> kScrollContainerRoles{"AXScrollArea", "AXList",    "AXTable",  "AXOutline",
                                                                "AXGrid",       "AXBrowser", "AXWebArea"};

}  // namespace

bool isTextInputRole(std::string_view role) { return std::ranges::find(kTextInputRoles, role) != kTextInputRoles.end(); }

bool isScrollContainerRole(std::string_view role) {
  return std::ranges::find(kScrollContainerRoles, role) != kScrollContainerRoles.end();
}

}  // namespace wayfern
