#include "app/computer_use/element_model/element_facts_texts.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/element_model/element_roles.hpp"

namespace wayfern {
namespace {

using Field = ComputerAccessibilityTextField;

MacOSComputerElementFacts roleFacts(std::string role, std::optional<std::string> subrole = std::nullopt) {
  MacOSComputerElementFacts result;
  result.role = std::move(role);
  result.subrole = std::move(subrole);
  return result;
}

ComputerAccessibilitySettableAttribute settable(std::string name) {
  return {std::move(name), ComputerAccessibilityValueType::string, "available", std::nullopt, std::nullopt};
}

TEST(MacOSComputerElementFacts, NamesRoles) {
  const std::tuple<std::string, std::optional<std::string>, std::string> cases[] = {
      {"AXButton", "AXCloseButton", "close button"},
      {"AXButton", "AXFullScreenButton", "full screen button"},
      {"AXButton", "AXSearchField", "search field"},
      {"AXCheckBox", "AXCloseButton", "checkbox"},  // button subroles name buttons only
      {"AXTextField", std::nullopt, "text field"},
      {"AXTextField", "AXSecureTextField", "secure text field"},
      {"AXWindow", "AXSystemDialog", "dialog"},
      {"AXWindow", "AXStandardWindow", "window"},
      {"AXPopUpButton", std::nullopt, "pop-up button"},
      {"AXWebArea", std::nullopt, "web area"},
      {"AXLink", std::nullopt, "link"},
      {"AXIncrementor", std::nullopt, "spin button"},  // what the Linux spin button reads as
      {"AXTableColumnHeader", std::nullopt, "table column header"},
      // Not a role of the "AX" form: as it is.
      {"AX", std::nullopt, "AX"},
      {"AXlink", std::nullopt, "AXlink"},
      {"AXScroll-Bar", std::nullopt, "AXScroll-Bar"},
      {"Custom", std::nullopt, "Custom"},
      {"", std::nullopt, ""},
  };
  for (const auto& [role, subrole, name] : cases) EXPECT_EQ(roleDescription(roleFacts(role, subrole)), name) << role;
}

TEST(MacOSComputerElementFacts, DescribesToggleStates) {
  const std::tuple<std::string, std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"AXCheckBox", "1", "on"},
      {"AXCheckBox", " TRUE\n", "on"},
      {"AXRadioButton", "no", "off"},
      {"AXCheckBox", "2", std::nullopt},
      {"AXCheckBox", "", std::nullopt},
      {"AXCheckBox", std::nullopt, std::nullopt},
      {"AXDisclosureTriangle", "0", "collapsed"},
      {"AXDisclosureTriangle", "Yes", "expanded"},
      {"AXButton", "1", std::nullopt},
  };
  for (const auto& [role, value, state] : cases) {
    auto element = roleFacts(role);
    element.value = value;
    EXPECT_EQ(stateDescription(element), state) << role << " " << value.value_or("<none>");
  }
}

TEST(MacOSComputerElementFacts, DescribesScrollAxes) {
  const std::pair<std::vector<ComputerScrollAxis>, std::vector<std::string>> cases[] = {
      {{}, {}},
      {{ComputerScrollAxis::vertical}, {"scroll vertical"}},
      {{ComputerScrollAxis::horizontal, ComputerScrollAxis::vertical}, {"scroll horizontal+vertical"}},
  };
  for (const auto& [axes, texts] : cases) {
    auto element = roleFacts("AXScrollArea");
    element.scrollAxes = axes;
    EXPECT_EQ(scrollDescriptions(element), texts);
  }
}

TEST(MacOSComputerElementFacts, OrdersAndFiltersTextParts) {
  struct Case {
    std::string role;
    std::optional<std::string> title, value, description, help;
    ComputerAccessibilityTextExclusions exclusions;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"AXStaticText", "Title", "  two\nwords  ", std::nullopt, std::nullopt, {}, {"two words", "Title"}},
      {"AXTextField", "Title", "  two\nwords  ", std::nullopt, std::nullopt, {}, {"Title", "two words"}},
      {"AXCell", "t", "v", "d", "h", {}, {"v", "t", "d", "h"}},
      {"AXButton", "t", "v", "d", "h", {}, {"t", "d", "v", "h"}},
      {"AXCheckBox", "Wrap lines", "1", std::nullopt, std::nullopt, {}, {"Wrap lines"}},
      {"AXCheckBox", "Wrap lines", " Yes ", std::nullopt, std::nullopt, {}, {"Wrap lines"}},
      {"AXCheckBox", "Wrap lines", "2", std::nullopt, std::nullopt, {}, {"Wrap lines", "2"}},
      {"AXButton", "1", "1", std::nullopt, std::nullopt, {}, {"1", "1"}},  // not a toggle: kept, duplicates too
      {"AXButton", "t", "v", "d", "h", {Field::title, Field::help}, {"d", "v"}},
      {"AXButton", " \n", "", "\u2003", std::nullopt, {}, {}},
  };
  for (const auto& entry : cases) {
    auto element = roleFacts(entry.role);
    element.title = entry.title;
    element.value = entry.value;
    element.description = entry.description;
    element.help = entry.help;
    EXPECT_EQ(textParts(element, entry.exclusions), entry.expected) << entry.role;
  }
}

TEST(MacOSComputerElementFacts, ClassifiesElements) {
  struct Case {
    MacOSComputerElementFacts facts;
    bool interactive, groupOrDialog, toolbarLike;
  };
  auto withActions = roleFacts("AXStaticText");
  withActions.actionNames = {"AXShowMenu"};
  auto withSettableFocus = roleFacts("AXStaticText");
  withSettableFocus.settableAttributes = {settable("AXFocused")};
  auto withAxes = roleFacts("AXGroup");
  withAxes.scrollAxes = {ComputerScrollAxis::vertical};
  const Case cases[] = {
      {roleFacts("AXStaticText"), false, false, false},
      {roleFacts("AXComboBox"), true, false, false},
      {roleFacts("AXTab"), true, false, false},
      {roleFacts("AXBrowser"), true, false, false},
      {roleFacts("AXStaticText", "AXSearchField"), true, false, false},
      {withActions, true, false, false},
      {withSettableFocus, true, false, false},
      {withAxes, true, true, false},
      {roleFacts("AXLayoutItem"), false, true, false},
      {roleFacts("AXWindow", "AXDialog"), false, true, true},
      {roleFacts("AXToolbar"), false, true, true},
      {roleFacts("AXSheet"), false, true, true},
      {roleFacts("AXSplitGroup"), false, true, false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(isInteractive(entry.facts), entry.interactive) << entry.facts.role;
    EXPECT_EQ(isGroupOrDialog(entry.facts), entry.groupOrDialog) << entry.facts.role;
    EXPECT_EQ(isToolbarTabGroupSheetOrDialog(entry.facts), entry.toolbarLike) << entry.facts.role;
  }
}

TEST(ElementRoles, MeaningfulActions) {
  const std::tuple<std::vector<std::string>, bool, bool> cases[] = {
      {{}, false, false},
      {{"AXShowMenu", "AXScrollToVisible"}, false, false},
      {{"AXShowMenu", "AXPress"}, false, true},
      {{}, true, true},
      {{"AXScrollToVisible"}, true, true},
      {{"axshowmenu"}, false, true},  // names compare exactly
  };
  for (const auto& [actions, settableValue, meaningful] : cases) {
    EXPECT_EQ(hasMeaningfulAction(actions, settableValue), meaningful) << actions.size() << settableValue;
  }
}

TEST(ElementRoles, DecorativeListMarkers) {
  const std::tuple<std::string, std::vector<std::string>, bool, bool> cases[] = {
      {"AXListMarker", {" \u2022\n"}, false, true},
      {"AXListMarker", {"\u2022", "  "}, false, true},
      {"AXListMarker", {"\u2022", "\u2022"}, false, false},
      {"AXListMarker", {"1."}, false, false},
      {"AXListMarker", {"\u2022"}, true, false},
      {"AXListMarker", {}, false, false},
      {"AXListMarker", {"\u2022\u2022"}, false, false},
      {"AXStaticText", {"\u2022"}, false, false},
  };
  for (const auto& [role, texts, meaningful, decorative] : cases) {
    EXPECT_EQ(isDecorativeListMarker(role, texts, meaningful), decorative) << role << texts.size();
  }
}

}  // namespace
}  // namespace wayfern
