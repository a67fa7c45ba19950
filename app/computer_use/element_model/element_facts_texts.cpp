#include "app/computer_use/element_model/element_facts_texts.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "app/computer_use/element_model/element_roles.hpp"
#include "app/computer_use/element_model/element_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

// The roles' names. The last five are named after the Linux roles read as them: a separator reads as
// "AXSplitter", a spin button as "AXIncrementor".
constexpr std::array<NamePair, 34> kRoleNames{{
    {"AXStaticText", "text"},         {"AXHeading", "heading"},
    {"AXImage", "image"},             {"AXCell", "cell"},
    {"AXRow", "row"},                 {"AXTextField", "text field"},
    {"AXTextArea", "text area"},      {"AXButton", "button"},
    {"AXCheckBox", "checkbox"},       {"AXRadioButton", "radio button"},
    {"AXPopUpButton", "pop-up button"}, {"AXMenuButton", "menu button"},
    {"AXMenuItem", "menu item"},      {"AXDisclosureTriangle", "disclosure triangle"},
    {"AXGroup", "group"},             {"AXSplitGroup", "split group"},
    {"AXToolbar", "toolbar"},         {"AXTabGroup", "tab group"},
    {"AXSheet", "sheet"},             {"AXLayoutArea", "layout area"},
    {"AXLayoutItem", "layout item"},  {"AXWindow", "window"},
    {"AXScrollArea", "scroll area"},  {"AXList", "list"},
    {"AXTable", "table"},             {"AXOutline", "outline"},
    {"AXGrid", "grid"},               {"AXBrowser", "browser"},
    {"AXWebArea", "web area"},
    {"AXSplitter", "separator"},      {"AXIncrementor", "spin button"},
    {"AXHelpTag", "tool tip"},        {"AXProgressIndicator", "progress bar"},
    {"AXLevelIndicator", "level bar"},
}};

constexpr std::array<NamePair, 4> kButtonSubroleNames{{{"AXCloseButton", "close button"},
                                                       {"AXMinimizeButton", "minimize button"},
                                                       {"AXZoomButton", "zoom button"},
                                                       {"AXFullScreenButton", "full screen button"}}};

constexpr std::array<NamePair, 4> kSubroleNames{{{"AXSearchField", "search field"},
                                                 {"AXSecureTextField", "secure text field"},
                                                 {"AXDialog", "dialog"},
                                                 {"AXSystemDialog", "dialog"}}};

template <std::size_t N>
std::optional<std::string_view> nameIn(const std::array<NamePair, N>& table, std::string_view key) {
  const auto found = std::find_if(table.begin(), table.end(), [key](const NamePair& pair) { return pair.first == key; });
  if (found == table.end()) return std::nullopt;
  return found->second;
}

enum class Toggle { on, off, neither };

Toggle toggleOf(std::string_view lowered) {
  if (lowered == "1" || lowered == "true" || lowered == "yes") return Toggle::on;
  if (lowered == "0" || lowered == "false" || lowered == "no") return Toggle::off;
  return Toggle::neither;
}

// "AXComboBox" reads as "combo box": the role's words, lower case; a role not of that form stays as it is.
std::string wordsOfRole(std::string_view role) {
  const auto letters = role.substr(std::min<std::size_t>(role.size(), 2));
  const bool named = role.starts_with("AX") && !letters.empty() && std::isupper(static_cast<unsigned char>(letters.front())) &&
                     std::ranges::all_of(letters, [](unsigned char c) { return std::isalnum(c) != 0; });
  if (!named) return std::string(role);
  std::string words;
  for (const unsigned char c : letters) {
    if (std::isupper(c) && !words.empty()) words += ' ';
    words += static_cast<char>(std::tolower(c));
  }
  return words;
}

bool excluded(const ComputerAccessibilityTextExclusions& exclusions, ComputerAccessibilityTextField field) {
  return std::find(exclusions.begin(), exclusions.end(), field) != exclusions.end();
}

}  // namespace

std::string roleDescription(const MacOSComputerElementFacts& facts) {
  if (facts.role == "AXButton" && facts.subrole) {
    if (const auto name = nameIn(kButtonSubroleNames, *facts.subrole)) return std::string(*name);
  }
  if (facts.subrole) {
    if (const auto name = nameIn(kSubroleNames, *facts.subrole)) return std::string(*name);
  }
  if (const auto name = nameIn(kRoleNames, facts.role)) return std::string(*name);
  return wordsOfRole(facts.role);
}

std::optional<std::string> stateDescription(const MacOSComputerElementFacts& facts) {
  if (!facts.value) return std::nullopt;
  const std::string lowered = foundation::text::lowercased(foundation::text::trimmedWhiteSpace(*facts.value));
  const Toggle toggle = toggleOf(lowered);
  if (toggle == Toggle::neither) return std::nullopt;
  if (facts.role == "AXCheckBox" || facts.role == "AXRadioButton") return toggle == Toggle::on ? "on" : "off";
  if (facts.role == "AXDisclosureTriangle") return toggle == Toggle::on ? "expanded" : "collapsed";
  return std::nullopt;
}

std::vector<std::string> scrollDescriptions(const MacOSComputerElementFacts& facts) {
  if (facts.scrollAxes.empty()) return {};
  std::string text = "scroll ";
  for (std::size_t index = 0; index < facts.scrollAxes.size(); ++index) {
    if (index > 0) text += '+';
    text += foundation::caseName(facts.scrollAxes[index]);
  }
  return {std::move(text)};
}

std::vector<std::string> textParts(const MacOSComputerElementFacts& facts, const ComputerAccessibilityTextExclusions& exclusions) {
  using Field = ComputerAccessibilityTextField;
  const bool valueIsToggleState =
      facts.value && isToggleRole(facts.role) && toggleOf(foundation::text::lowercased(collapsedWhiteSpace(*facts.value))) != Toggle::neither;
  const std::pair<Field, const std::optional<std::string>*> valueFirst[] = {
      {Field::value, &facts.value}, {Field::title, &facts.title}, {Field::description, &facts.description}, {Field::help, &facts.help}};
  const std::pair<Field, const std::optional<std::string>*> titleFirst[] = {
      {Field::title, &facts.title}, {Field::description, &facts.description}, {Field::value, &facts.value}, {Field::help, &facts.help}};
  std::vector<std::string> parts;
  for (const auto& [field, text] : isValueFirstRole(facts.role) ? valueFirst : titleFirst) {
    if (!*text || excluded(exclusions, field) || (field == Field::value && valueIsToggleState)) continue;
    if (auto collapsed = collapsedWhiteSpace(**text); !collapsed.empty()) parts.push_back(std::move(collapsed));
  }
  return parts;
}

bool hasAttribute(const MacOSComputerElementFacts& facts, std::string_view name) {
  return std::any_of(facts.settableAttributes.begin(), facts.settableAttributes.end(),
                     [name](const ComputerAccessibilitySettableAttribute& attribute) { return attribute.name == name; });
}

bool isGroupOrDialog(const MacOSComputerElementFacts& facts) { return isGroupOrDialog(facts.role, facts.subrole); }

bool isToolbarTabGroupSheetOrDialog(const MacOSComputerElementFacts& facts) {
  return facts.role == "AXToolbar" || facts.role == "AXTabGroup" || facts.role == "AXSheet" || isDialogSubrole(facts.subrole);
}

bool isInteractive(const MacOSComputerElementFacts& facts) {
  return isTextInputRole(facts.role) || isControlRole(facts.role) || isScrollContainerRole(facts.role) ||
         facts.subrole == std::optional<std::string>("AXSearchField") || !facts.actionNames.empty() || hasAttribute(facts, "AXValue") ||
         hasAttribute(facts, "AXFocused") || hasAttribute(facts, "AXSelectedTextRange") || !facts.scrollAxes.empty();
}

bool hasMeaningfulAction(const MacOSComputerElementFacts& facts) {
  return hasMeaningfulAction(facts.actionNames, hasAttribute(facts, "AXValue"));
}

}  // namespace wayfern
