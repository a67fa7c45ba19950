#include "app/computer_use/element_model/macos_computer_element_candidate.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using Field = ComputerAccessibilityTextField;

MacOSComputerElementCandidate candidate(std::string role) {
  MacOSComputerElementCandidate result;
  result.id = "0/1";
  result.facts.role = std::move(role);
  return result;
}

TEST(MacOSComputerElementCandidate, SearchableTextJoinsOwnAndDescendantTextsOnce) {
  struct Case {
    std::optional<std::string> title, value;
    std::vector<std::string> descendants;
    ComputerAccessibilityTextExclusions exclusions;
    std::string expected;
  };
  const Case cases[] = {
      {"Save", std::nullopt, {"Save", "now"}, {}, "Save | now"},
      {"Save", "Save", {}, {}, "Save"},
      {std::nullopt, std::nullopt, {}, {}, ""},
      {"Save", std::nullopt, {"now"}, {Field::content}, ""},
      {"Save", "v", {"now"}, {Field::title}, "v | now"},
  };
  for (const auto& entry : cases) {
    auto element = candidate("AXButton");
    element.facts.title = entry.title;
    element.facts.value = entry.value;
    element.descendantText = entry.descendants;
    EXPECT_EQ(element.searchableText(entry.exclusions), entry.expected);
  }
}

TEST(MacOSComputerElementCandidate, DescriptionLines) {
  struct Case {
    std::string name;
    MacOSComputerElementCandidate element;
    ComputerAccessibilityTextExclusions exclusions;
    std::string line;
  };
  auto checkbox = candidate("AXCheckBox");
  checkbox.facts.value = "1";
  checkbox.facts.title = "Wrap lines";
  checkbox.facts.focused = true;
  checkbox.facts.actionNames = {"AXPress", "AXShowMenu"};
  auto pressOnly = candidate("AXButton");
  pressOnly.facts.actionNames = {"AXPress"};
  auto oddActions = candidate("AXButton");
  oddActions.facts.actionNames = {"AXPress", "AXShowMenu", "custom action", "AXRaise"};
  auto selectable = candidate("AXRow");
  selectable.facts.selected = false;
  selectable.facts.selectable = true;
  auto notSelectable = candidate("AXRow");
  notSelectable.facts.selected = false;
  auto selected = candidate("AXRow");
  selected.facts.selected = true;
  selected.facts.enabled = false;
  auto scrolling = candidate("AXScrollArea");
  scrolling.facts.scrollAxes = {ComputerScrollAxis::horizontal, ComputerScrollAxis::vertical};
  auto field = candidate("AXTextField");
  field.facts.title = "Name";
  field.facts.value = "Ada";
  const Case cases[] = {
      {"checkbox", checkbox, {}, "checkbox \u201CWrap lines\u201D; on; focused; Secondary Actions: showMenu"},
      {"press only", pressOnly, {}, "button"},
      {"odd actions", oddActions, {}, "button; Secondary Actions: showMenu, raise"},
      {"selectable", selectable, {}, "row; selectable, not selected"},
      {"not selectable", notSelectable, {}, "row; not selected"},
      {"selected", selected, {}, "row; disabled; selected"},
      {"no selection state", candidate("AXRow"), {}, "row"},
      {"scrolling", scrolling, {}, "scroll area; scroll horizontal+vertical"},
      {"content excluded", field, {Field::content}, "text field"},
      {"value excluded", field, {Field::value}, "text field \u201CName\u201D"},
  };
  for (const auto& entry : cases) {
    std::int64_t budget = 32768;
    const auto description = entry.element.description(entry.exclusions, budget);
    EXPECT_EQ(description.line, entry.line) << entry.name;
    EXPECT_FALSE(description.truncated) << entry.name;
  }
}

TEST(MacOSComputerElementCandidate, DescriptionsShareOneBudget) {
  auto first = candidate("AXStaticText");
  first.facts.value = "abcdefghijklmnopqrst";
  std::int64_t budget = 10;
  const auto one = first.description({}, budget);
  EXPECT_EQ(one.line, "text \u201Cabcdefghi\u2026\u201D");
  EXPECT_TRUE(one.truncated);
  EXPECT_EQ(budget, 0);
  const auto two = first.description({}, budget);
  EXPECT_EQ(two.line, "text");
  EXPECT_TRUE(two.truncated);

  // Text areas quote up to 4096 characters, other roles 1024.
  const std::string long_(5000, 'x');
  for (const auto& [role, quoted] : {std::pair{std::string("AXTextArea"), 4096}, std::pair{std::string("AXTextField"), 1024}}) {
    auto element = candidate(role);
    element.facts.value = long_;
    std::int64_t large = 100000;
    const auto result = element.description({}, large);
    EXPECT_TRUE(result.truncated) << role;
    EXPECT_EQ(large, 100000 - quoted) << role;
  }
}

TEST(MacOSComputerNativeElementIdentity, EqualByElement) {
  const platform::AccessibilityElement a{42, ":1.7", "/org/a11y/1"};
  const platform::AccessibilityElement b{42, ":1.7", "/org/a11y/2"};
  const auto first = MacOSComputerNativeElementIdentity::retaining(a);
  EXPECT_TRUE(first == MacOSComputerNativeElementIdentity::retaining(a));
  EXPECT_FALSE(first == MacOSComputerNativeElementIdentity::retaining(b));
  EXPECT_EQ(first.native->elementHash(), MacOSComputerNativeElementIdentity::retaining(a).native->elementHash());
  ASSERT_NE(MacOSComputerNativeElementIdentity::elementOf(first), nullptr);
  EXPECT_EQ(*MacOSComputerNativeElementIdentity::elementOf(first), a);
}

}  // namespace
}  // namespace wayfern
