#include "app/computer_use/element_model/macos_computer_element_facts.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/computer_use/element_model/element_roles.hpp"
#include "app/computer_use/element_model/element_text.hpp"
#include "foundation/text/utf8.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {
namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

constexpr std::array<NamePair, 29> kRoleNames{{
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

bool excluded(const ComputerAccessibilityTextExclusions& exclusions, ComputerAccessibilityTextField field) {
  return std::find(exclusions.begin(), exclusions.end(), field) != exclusions.end();
}

}  // namespace

std::string MacOSComputerElementFacts::roleDescription() const {
  if (role == "AXButton" && subrole) {
    if (const auto name = nameIn(kButtonSubroleNames, *subrole)) return std::string(*name);
  }
  if (subrole) {
    if (const auto name = nameIn(kSubroleNames, *subrole)) return std::string(*name);
  }
  if (const auto name = nameIn(kRoleNames, role)) return std::string(*name);
  return role;
}

std::optional<std::string> MacOSComputerElementFacts::stateDescription() const {
  if (!value) return std::nullopt;
  const std::string lowered = foundation::text::lowercased(foundation::text::trimmedWhiteSpace(*value));
  const Toggle toggle = toggleOf(lowered);
  if (toggle == Toggle::neither) return std::nullopt;
  if (role == "AXCheckBox" || role == "AXRadioButton") return toggle == Toggle::on ? "on" : "off";
  if (role == "AXDisclosureTriangle") return toggle == Toggle::on ? "expanded" : "collapsed";
  return std::nullopt;
}

std::vector<std::string> MacOSComputerElementFacts::scrollDescriptions() const {
  if (scrollAxes.empty()) return {};
  std::string text = "scroll ";
  for (std::size_t index = 0; index < scrollAxes.size(); ++index) {
    if (index > 0) text += '+';
    text += foundation::caseName(scrollAxes[index]);
  }
  return {std::move(text)};
}

std::vector<std::string> MacOSComputerElementFacts::textParts(const ComputerAccessibilityTextExclusions& exclusions) const {
  using Field = ComputerAccessibilityTextField;
  const bool valueIsToggleState =
      value && isToggleRole(role) && toggleOf(foundation::text::lowercased(collapsedWhiteSpace(*value))) != Toggle::neither;
  const std::pair<Field, const std::optional<std::string>*> valueFirst[] = {
      {Field::value, &value}, {Field::title, &title}, {Field::description, &description}, {Field::help, &help}};
  const std::pair<Field, const std::optional<std::string>*> titleFirst[] = {
      {Field::title, &title}, {Field::description, &description}, {Field::value, &value}, {Field::help, &help}};
  std::vector<std::string> parts;
  for (const auto& [field, text] : isValueFirstRole(role) ? valueFirst : titleFirst) {
    if (!*text || excluded(exclusions, field) || (field == Field::value && valueIsToggleState)) continue;
    if (auto collapsed = collapsedWhiteSpace(**text); !collapsed.empty()) parts.push_back(std::move(collapsed));
  }
  return parts;
}

bool MacOSComputerElementFacts::hasAttribute(std::string_view name) const {
  return std::any_of(settableAttributes.begin(), settableAttributes.end(),
                     [name](const ComputerAccessibilitySettableAttribute& attribute) { return attribute.name == name; });
}

bool MacOSComputerElementFacts::isGroupOrDialog() const { return wayfern::isGroupOrDialog(role, subrole); }

bool MacOSComputerElementFacts::isToolbarTabGroupSheetOrDialog() const {
  return role == "AXToolbar" || role == "AXTabGroup" || role == "AXSheet" || isDialogSubrole(subrole);
}

bool MacOSComputerElementFacts::isInteractive() const {
  return isTextInputRole(role) || isControlRole(role) || isScrollContainerRole(role) ||
         subrole == std::optional<std::string>("AXSearchField") || !actionNames.empty() || hasAttribute("AXValue") ||
         hasAttribute("AXFocused") || hasAttribute("AXSelectedTextRange") || !scrollAxes.empty();
}

bool MacOSComputerElementFacts::hasMeaningfulAction() const {
  return wayfern::hasMeaningfulAction(actionNames, hasAttribute("AXValue"));
}

}  // namespace wayfern
