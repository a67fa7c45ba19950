#pragma once
// How AT-SPI's words read in the client's vocabulary: roles as "AX" roles and subroles, state bits,
// and action names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The AT-SPI roles the client tells apart (AtspiRole values).
namespace atspi_role {
inline constexpr std::uint32_t alert = 2;
inline constexpr std::uint32_t checkBox = 7;
inline constexpr std::uint32_t checkMenuItem = 8;
inline constexpr std::uint32_t comboBox = 11;
inline constexpr std::uint32_t dateEditor = 12;
inline constexpr std::uint32_t dial = 15;
inline constexpr std::uint32_t dialog = 16;
inline constexpr std::uint32_t fileChooser = 19;
inline constexpr std::uint32_t frame = 23;
inline constexpr std::uint32_t label = 29;
inline constexpr std::uint32_t list = 31;
inline constexpr std::uint32_t listItem = 32;
inline constexpr std::uint32_t menu = 33;
inline constexpr std::uint32_t pageTab = 37;
inline constexpr std::uint32_t passwordText = 40;
inline constexpr std::uint32_t popupMenu = 41;
inline constexpr std::uint32_t pushButton = 43;
inline constexpr std::uint32_t radioButton = 44;
inline constexpr std::uint32_t radioMenuItem = 45;
inline constexpr std::uint32_t scrollBar = 48;
inline constexpr std::uint32_t scrollPane = 49;
inline constexpr std::uint32_t slider = 51;
inline constexpr std::uint32_t spinButton = 52;
inline constexpr std::uint32_t table = 55;
inline constexpr std::uint32_t text = 61;
inline constexpr std::uint32_t toggleButton = 62;
inline constexpr std::uint32_t tree = 65;
inline constexpr std::uint32_t treeTable = 66;
inline constexpr std::uint32_t window = 69;
inline constexpr std::uint32_t application = 75;
inline constexpr std::uint32_t entry = 79;
inline constexpr std::uint32_t treeItem = 91;
inline constexpr std::uint32_t listBox = 98;
inline constexpr std::uint32_t staticText = 116;
inline constexpr std::uint32_t pushButtonMenu = 129;
// One past the last AtspiRole of at-spi2-core 2.46 ("last defined").
inline constexpr std::uint32_t lastDefined = 130;
}  // namespace atspi_role

// AT-SPI state bits (AtspiStateType values), over the two 32-bit words of GetState.
namespace atspi_state {
inline constexpr int active = 1;
inline constexpr int checked = 4;
inline constexpr int defunct = 6;
inline constexpr int editable = 7;
inline constexpr int enabled = 8;
inline constexpr int expandable = 9;
inline constexpr int expanded = 10;
inline constexpr int focusable = 11;
inline constexpr int focused = 12;
inline constexpr int horizontal = 14;
inline constexpr int iconified = 15;
inline constexpr int modal = 16;
inline constexpr int multiLine = 17;
inline constexpr int selected = 23;
inline constexpr int sensitive = 24;
inline constexpr int vertical = 29;
inline constexpr int checkable = 41;
}  // namespace atspi_state

struct AtspiStates {
  std::uint64_t bits = 0;
  bool has(int state) const { return state >= 0 && state < 64 && (bits >> state & 1U) != 0; }
};

// "AXButton", "AXWindow", ...; a role without a counterpart by its own words ("AXCalendar"), "AXUnknown"
// for the toolkit's unknown roles and values past the last one. A multi-line text is "AXTextArea".
std::string_view accessibilityRoleOf(std::uint32_t role, AtspiStates states);
// "AXStandardWindow", "AXDialog", "AXSecureTextField", ...; nullopt when the role has none. A window
// that is not a dialog is "AXFloatingWindow" when its X window is a utility window (`utilityWindow`),
// which only the window system tells.
std::optional<std::string_view> accessibilitySubroleOf(std::uint32_t role, AtspiStates states, bool utilityWindow);
// Whether the role stands for a window of its own (at the top of an application's tree).
bool isWindowRole(std::uint32_t role);
// Text whose characters the client never hands out.
inline bool isSecretTextRole(std::uint32_t role) { return role == atspi_role::passwordText; }
// Whether the role stands for a popup that the toolkit shows on a window of its own (an open menu).
inline bool isPopupRole(std::uint32_t role) { return role == atspi_role::menu || role == atspi_role::popupMenu; }
// Whether the role has a checked state for its value ("AXValue" 0 or 1).
bool isCheckableRole(std::uint32_t role);
// Whether the role's children are rows ("AXRows", "AXVisibleRows").
bool hasRows(std::uint32_t role);

// The client's name for an AT-SPI action: "AXPress" for the actions that press or activate (on a text
// field "activate" confirms: "AXConfirm"), "AXShowMenu" for the menu action, the AT-SPI name unchanged
// for the rest.
std::string accessibilityActionName(std::uint32_t role, std::string_view atspiName);

}  // namespace platform
