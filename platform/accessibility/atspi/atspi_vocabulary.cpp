#include "platform/accessibility/atspi/atspi_vocabulary.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace platform {

namespace {

using AtspiRoleName = std::pair<std::uint32_t, std::string_view>;

// Every AtspiRole of at-spi2-core 2.46, in order, and the role it reads as: the counterpart of the roles
// that have one, else a role named after AT-SPI's own words ("combo box": "AXComboBox"), so that no role
// is left without a word. The toolkit's "invalid", "unknown", "extended" and "last defined" are unknown.
constexpr std::array kAtspiRoleNames{
    AtspiRoleName{0, "AXUnknown"},  // invalid
    AtspiRoleName{1, "AXStaticText"},  // accelerator label
    AtspiRoleName{2, "AXWindow"},  // alert
    AtspiRoleName{3, "AXAnimation"},  // animation
    AtspiRoleName{4, "AXArrow"},  // arrow
    AtspiRoleName{5, "AXCalendar"},  // calendar
    AtspiRoleName{6, "AXCanvas"},  // canvas
    AtspiRoleName{7, "AXCheckBox"},  // check box
    AtspiRoleName{8, "AXMenuItem"},  // check menu item
    AtspiRoleName{9, "AXColorChooser"},  // color chooser
    AtspiRoleName{10, "AXColumnHeader"},  // column header
    AtspiRoleName{11, "AXComboBox"},  // combo box
    AtspiRoleName{12, "AXDateEditor"},  // date editor
    AtspiRoleName{13, "AXDesktopIcon"},  // desktop icon
    AtspiRoleName{14, "AXDesktopFrame"},  // desktop frame
    AtspiRoleName{15, "AXDial"},  // dial
    AtspiRoleName{16, "AXWindow"},  // dialog
    AtspiRoleName{17, "AXDirectoryPane"},  // directory pane
    AtspiRoleName{18, "AXDrawingArea"},  // drawing area
    AtspiRoleName{19, "AXWindow"},  // file chooser
    AtspiRoleName{20, "AXGroup"},  // filler
    AtspiRoleName{21, "AXFocusTraversable"},  // focus traversable
    AtspiRoleName{22, "AXFontChooser"},  // font chooser
    AtspiRoleName{23, "AXWindow"},  // frame
    AtspiRoleName{24, "AXGlassPane"},  // glass pane
    AtspiRoleName{25, "AXHtmlContainer"},  // html container
    AtspiRoleName{26, "AXImage"},  // icon
    AtspiRoleName{27, "AXImage"},  // image
    AtspiRoleName{28, "AXGroup"},  // internal frame
    AtspiRoleName{29, "AXStaticText"},  // label
    AtspiRoleName{30, "AXLayeredPane"},  // layered pane
    AtspiRoleName{31, "AXList"},  // list
    AtspiRoleName{32, "AXRow"},  // list item
    AtspiRoleName{33, "AXMenu"},  // menu
    AtspiRoleName{34, "AXMenuBar"},  // menu bar
    AtspiRoleName{35, "AXMenuItem"},  // menu item
    AtspiRoleName{36, "AXOptionPane"},  // option pane
    AtspiRoleName{37, "AXRadioButton"},  // page tab
    AtspiRoleName{38, "AXTabGroup"},  // page tab list
    AtspiRoleName{39, "AXGroup"},  // panel
    AtspiRoleName{40, "AXTextField"},  // password text
    AtspiRoleName{41, "AXMenu"},  // popup menu
    AtspiRoleName{42, "AXProgressIndicator"},  // progress bar
    AtspiRoleName{43, "AXButton"},  // push button
    AtspiRoleName{44, "AXRadioButton"},  // radio button
    AtspiRoleName{45, "AXMenuItem"},  // radio menu item
    AtspiRoleName{46, "AXRootPane"},  // root pane
    AtspiRoleName{47, "AXRowHeader"},  // row header
    AtspiRoleName{48, "AXScrollBar"},  // scroll bar
    AtspiRoleName{49, "AXScrollArea"},  // scroll pane
    AtspiRoleName{50, "AXSplitter"},  // separator
    AtspiRoleName{51, "AXSlider"},  // slider
    AtspiRoleName{52, "AXIncrementor"},  // spin button
    AtspiRoleName{53, "AXSplitGroup"},  // split pane
    AtspiRoleName{54, "AXStatusBar"},  // status bar
    AtspiRoleName{55, "AXTable"},  // table
    AtspiRoleName{56, "AXCell"},  // table cell
    AtspiRoleName{57, "AXTableColumnHeader"},  // table column header
    AtspiRoleName{58, "AXTableRowHeader"},  // table row header
    AtspiRoleName{59, "AXTearoffMenuItem"},  // tearoff menu item
    AtspiRoleName{60, "AXTerminal"},  // terminal
    AtspiRoleName{61, "AXTextField"},  // text
    AtspiRoleName{62, "AXCheckBox"},  // toggle button
    AtspiRoleName{63, "AXToolbar"},  // tool bar
    AtspiRoleName{64, "AXHelpTag"},  // tool tip
    AtspiRoleName{65, "AXOutline"},  // tree
    AtspiRoleName{66, "AXOutline"},  // tree table
    AtspiRoleName{67, "AXUnknown"},  // unknown
    AtspiRoleName{68, "AXScrollArea"},  // viewport
    AtspiRoleName{69, "AXWindow"},  // window
    AtspiRoleName{70, "AXUnknown"},  // extended
    AtspiRoleName{71, "AXHeader"},  // header
    AtspiRoleName{72, "AXFooter"},  // footer
    AtspiRoleName{73, "AXStaticText"},  // paragraph
    AtspiRoleName{74, "AXRuler"},  // ruler
    AtspiRoleName{75, "AXApplication"},  // application
    AtspiRoleName{76, "AXAutocomplete"},  // autocomplete
    AtspiRoleName{77, "AXEditbar"},  // editbar
    AtspiRoleName{78, "AXEmbedded"},  // embedded
    AtspiRoleName{79, "AXTextField"},  // entry
    AtspiRoleName{80, "AXChart"},  // chart
    AtspiRoleName{81, "AXCaption"},  // caption
    AtspiRoleName{82, "AXDocumentFrame"},  // document frame
    AtspiRoleName{83, "AXHeading"},  // heading
    AtspiRoleName{84, "AXPage"},  // page
    AtspiRoleName{85, "AXGroup"},  // section
    AtspiRoleName{86, "AXRedundantObject"},  // redundant object
    AtspiRoleName{87, "AXForm"},  // form
    AtspiRoleName{88, "AXLink"},  // link
    AtspiRoleName{89, "AXInputMethodWindow"},  // input method window
    AtspiRoleName{90, "AXRow"},  // table row
    AtspiRoleName{91, "AXRow"},  // tree item
    AtspiRoleName{92, "AXDocumentSpreadsheet"},  // document spreadsheet
    AtspiRoleName{93, "AXDocumentPresentation"},  // document presentation
    AtspiRoleName{94, "AXDocumentText"},  // document text
    AtspiRoleName{95, "AXWebArea"},  // document web
    AtspiRoleName{96, "AXDocumentEmail"},  // document email
    AtspiRoleName{97, "AXComment"},  // comment
    AtspiRoleName{98, "AXList"},  // list box
    AtspiRoleName{99, "AXGroup"},  // grouping
    AtspiRoleName{100, "AXImageMap"},  // image map
    AtspiRoleName{101, "AXNotification"},  // notification
    AtspiRoleName{102, "AXInfoBar"},  // info bar
    AtspiRoleName{103, "AXLevelIndicator"},  // level bar
    AtspiRoleName{104, "AXTitleBar"},  // title bar
    AtspiRoleName{105, "AXBlockQuote"},  // block quote
    AtspiRoleName{106, "AXAudio"},  // audio
    AtspiRoleName{107, "AXVideo"},  // video
    AtspiRoleName{108, "AXDefinition"},  // definition
    AtspiRoleName{109, "AXArticle"},  // article
    AtspiRoleName{110, "AXLandmark"},  // landmark
    AtspiRoleName{111, "AXLog"},  // log
    AtspiRoleName{112, "AXMarquee"},  // marquee
    AtspiRoleName{113, "AXMath"},  // math
    AtspiRoleName{114, "AXRating"},  // rating
    AtspiRoleName{115, "AXTimer"},  // timer
    AtspiRoleName{116, "AXStaticText"},  // static
    AtspiRoleName{117, "AXMathFraction"},  // math fraction
    AtspiRoleName{118, "AXMathRoot"},  // math root
    AtspiRoleName{119, "AXSubscript"},  // subscript
    AtspiRoleName{120, "AXSuperscript"},  // superscript
    AtspiRoleName{121, "AXDescriptionList"},  // description list
    AtspiRoleName{122, "AXDescriptionTerm"},  // description term
    AtspiRoleName{123, "AXDescriptionValue"},  // description value
    AtspiRoleName{124, "AXFootnote"},  // footnote
    AtspiRoleName{125, "AXContentDeletion"},  // content deletion
    AtspiRoleName{126, "AXContentInsertion"},  // content insertion
    AtspiRoleName{127, "AXMark"},  // mark
    AtspiRoleName{128, "AXSuggestion"},  // suggestion
    AtspiRoleName{129, "AXMenuButton"},  // push button menu
    AtspiRoleName{130, "AXUnknown"},  // last defined
};

consteval bool listedInOrder() {
  for (std::size_t index = 0; index < kAtspiRoleNames.size(); ++index) {
    if (kAtspiRoleNames[index].first != index) return false;
  }
  return true;
}
static_assert(listedInOrder(), "every AtspiRole at the index of its value");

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
  return role < kAtspiRoleNames.size() ? kAtspiRoleNames[role].second : "AXUnknown";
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
