#include "platform/accessibility/atspi/atspi_vocabulary.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform {

namespace {

using AtspiRoleName = std::pair<std::uint32_t, std::string_view>;

// AtspiRole values and the roles they read as.
constexpr std::array kAtspiRoleNames{
    AtspiRoleName{1, "AXStaticText"},       // accelerator label
    AtspiRoleName{2, "AXWindow"},           // alert
    AtspiRoleName{7, "AXCheckBox"},         // check box
    AtspiRoleName{8, "AXMenuItem"},         // check menu item
    AtspiRoleName{11, "AXComboBox"},        // combo box
    AtspiRoleName{16, "AXWindow"},          // dialog
    AtspiRoleName{19, "AXWindow"},          // file chooser
    AtspiRoleName{20, "AXGroup"},           // filler
    AtspiRoleName{23, "AXWindow"},          // frame
    AtspiRoleName{26, "AXImage"},           // icon
    AtspiRoleName{27, "AXImage"},           // image
    AtspiRoleName{28, "AXGroup"},           // internal frame
    AtspiRoleName{29, "AXStaticText"},      // label
    AtspiRoleName{31, "AXList"},            // list
    AtspiRoleName{32, "AXRow"},             // list item
    AtspiRoleName{33, "AXMenu"},            // menu
    AtspiRoleName{34, "AXMenuBar"},         // menu bar
    AtspiRoleName{35, "AXMenuItem"},        // menu item
    AtspiRoleName{37, "AXRadioButton"},     // page tab
    AtspiRoleName{38, "AXTabGroup"},        // page tab list
    AtspiRoleName{39, "AXGroup"},           // panel
    AtspiRoleName{40, "AXTextField"},       // password text
    AtspiRoleName{41, "AXMenu"},            // popup menu
    AtspiRoleName{42, "AXProgressIndicator"},
    AtspiRoleName{43, "AXButton"},          // push button
    AtspiRoleName{44, "AXRadioButton"},
    AtspiRoleName{45, "AXMenuItem"},        // radio menu item
    AtspiRoleName{48, "AXScrollBar"},
    AtspiRoleName{49, "AXScrollArea"},      // scroll pane
    AtspiRoleName{50, "AXSplitter"},        // separator
    AtspiRoleName{51, "AXSlider"},
    AtspiRoleName{52, "AXIncrementor"},     // spin button
    AtspiRoleName{53, "AXSplitGroup"},      // split pane
    AtspiRoleName{55, "AXTable"},
    AtspiRoleName{56, "AXCell"},            // table cell
    AtspiRoleName{61, "AXTextField"},       // text
    AtspiRoleName{62, "AXCheckBox"},        // toggle button
    AtspiRoleName{63, "AXToolbar"},
    AtspiRoleName{64, "AXHelpTag"},         // tool tip
    AtspiRoleName{65, "AXOutline"},         // tree
    AtspiRoleName{66, "AXOutline"},         // tree table
    AtspiRoleName{68, "AXScrollArea"},      // viewport
    AtspiRoleName{69, "AXWindow"},          // window
    AtspiRoleName{73, "AXStaticText"},      // paragraph
    AtspiRoleName{75, "AXApplication"},
    AtspiRoleName{79, "AXTextField"},       // entry
    AtspiRoleName{83, "AXHeading"},
    AtspiRoleName{85, "AXGroup"},           // section
    AtspiRoleName{88, "AXLink"},
    AtspiRoleName{90, "AXRow"},             // table row
    AtspiRoleName{91, "AXRow"},             // tree item
    AtspiRoleName{95, "AXWebArea"},         // document web
    AtspiRoleName{98, "AXList"},            // list box
    AtspiRoleName{99, "AXGroup"},           // grouping
    AtspiRoleName{103, "AXLevelIndicator"}, // level bar
    AtspiRoleName{116, "AXStaticText"},     // static
    AtspiRoleName{129, "AXMenuButton"},     // push button menu
};

std::string atspiLowercase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool isTextEntryRole(std::uint32_t role) {
  return role == atspi_role::text || role == atspi_role::entry || role == atspi_role::passwordText;
}

}  // namespace

std::string_view accessibilityRoleOf(std::uint32_t role, AtspiStates states) {
  if (isTextEntryRole(role) && states.has(atspi_state::multiLine)) return "AXTextArea";
  const auto found = std::ranges::find(kAtspiRoleNames, role, &AtspiRoleName::first);
  return found == kAtspiRoleNames.end() ? "AXUnknown" : found->second;
}

std::optional<std::string_view> accessibilitySubroleOf(std::uint32_t role, AtspiStates states, bool utilityWindow) {
  switch (role) {
    case atspi_role::frame:
    case atspi_role::window:
      if (states.has(atspi_state::modal)) return "AXDialog";
      return utilityWindow ? "AXFloatingWindow" : "AXStandardWindow";
    case atspi_role::dialog:
    case atspi_role::alert:
    case atspi_role::fileChooser:
      return "AXDialog";
    case atspi_role::passwordText:
      return "AXSecureTextField";
    case atspi_role::toggleButton:
      return "AXToggle";
    case atspi_role::treeItem:
      return "AXOutlineRow";
    case atspi_role::pageTab:
      return "AXTabButton";
    default:
      return std::nullopt;
  }
}

bool isWindowRole(std::uint32_t role) {
  return role == atspi_role::frame || role == atspi_role::window || role == atspi_role::dialog ||
         role == atspi_role::alert || role == atspi_role::fileChooser;
}

bool isCheckableRole(std::uint32_t role) {
  return role == atspi_role::checkBox || role == atspi_role::toggleButton || role == atspi_role::radioButton ||
         role == atspi_role::checkMenuItem || role == atspi_role::radioMenuItem;
}

bool hasRows(std::uint32_t role) {
  return role == atspi_role::list || role == atspi_role::listBox || role == atspi_role::table ||
         role == atspi_role::tree || role == atspi_role::treeTable;
}

std::string accessibilityActionName(std::uint32_t role, std::string_view atspiName) {
  const auto name = atspiLowercase(atspiName);
  if (name == "activate" && isTextEntryRole(role)) return "AXConfirm";
  if (name == "click" || name == "press" || name == "push" || name == "activate" || name == "toggle" ||
      name == "jump") {
    return "AXPress";
  }
  if (name == "showmenu" || name == "show menu" || name == "menu" || name == "popup") return "AXShowMenu";
  return std::string(atspiName);
}

}  // namespace platform
