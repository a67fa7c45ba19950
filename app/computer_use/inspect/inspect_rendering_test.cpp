#include "app/computer_use/inspect/inspect_rendering.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace wayfern {
namespace {

const platform::DesktopRect kInspectWindow{100, 200, 800, 600};

MacOSComputerSemanticCandidate node(std::string id, std::string role, std::vector<MacOSComputerSemanticCandidate> children = {}) {
  MacOSComputerSemanticCandidate result;
  result.source.id = std::move(id);
  result.source.facts.role = std::move(role);
  result.children = std::move(children);
  return result;
}

struct Rendered {
  std::vector<ComputerInspectElement> elements;
  ComputerElementReferenceDescriptors descriptors;
  ComputerInspectRenderBudget budget;
};

Rendered render(const std::vector<MacOSComputerSemanticCandidate>& trees, ComputerInspectRenderBudget budget = {}) {
  Rendered result;
  result.budget = budget;
  result.elements = renderInspectElements(trees, 7, 42, pathsByID(trees), result.descriptors, result.budget, kInspectWindow);
  return result;
}

void preorderIDs(const std::vector<ComputerInspectElement>& elements, std::vector<std::string>& ids) {
  for (const auto& element : elements) {
    ids.push_back(element.id.value_or(""));
    preorderIDs(element.children, ids);
  }
}

// 30 groups of 9 buttons, then 30 buttons at the top: 330 nodes, 300 of them below the groups.
std::vector<MacOSComputerSemanticCandidate> largeForest() {
  std::vector<MacOSComputerSemanticCandidate> trees;
  for (int group = 0; group < 30; ++group) {
    const auto groupID = "0/" + std::to_string(group);
    std::vector<MacOSComputerSemanticCandidate> buttons;
    for (int button = 0; button < 9; ++button) buttons.push_back(node(groupID + "/" + std::to_string(button), "AXButton"));
    auto group_ = node(groupID, "AXGroup", std::move(buttons));
    group_.source.facts.title = "Group " + std::to_string(group);
    trees.push_back(std::move(group_));
  }
  for (int extra = 30; extra < 60; ++extra) trees.push_back(node("0/" + std::to_string(extra), "AXButton"));
  return trees;
}

TEST(InspectRendering, ElementLimitKeepsPreorderAndMarksCutParents) {
  const auto trees = largeForest();
  const auto rendered = render(trees);
  std::vector<std::string> ids;
  preorderIDs(rendered.elements, ids);
  ASSERT_EQ(ids.size(), 256u);
  EXPECT_TRUE(rendered.budget.truncated);
  EXPECT_EQ(rendered.budget.renderedCount, 256);
  // 25 whole groups take 250; the 26th group keeps its first 5 buttons.
  EXPECT_EQ(ids.front(), "0/0");
  EXPECT_EQ(ids[10], "0/1");
  EXPECT_EQ(ids.back(), "0/25/4");
  ASSERT_EQ(rendered.elements.size(), 26u);
  EXPECT_FALSE(rendered.elements[24].childrenTruncated);
  EXPECT_TRUE(rendered.elements[25].childrenTruncated);
  EXPECT_EQ(rendered.elements[25].children.size(), 5u);
  // Every rendered element has a signature and a descriptor; nothing past the limit has either.
  EXPECT_EQ(rendered.descriptors.size(), 256u);
  EXPECT_FALSE(rendered.descriptors.contains("0/26"));
  EXPECT_TRUE(rendered.elements[0].signature.has_value());

  // A forest within the limit is whole and not truncated.
  const auto small = render({node("0/0", "AXGroup", {node("0/0/0", "AXButton")})});
  EXPECT_FALSE(small.budget.truncated);
  EXPECT_FALSE(small.elements[0].childrenTruncated);
}

TEST(InspectRendering, TextBudgetRunsOutForLaterElements) {
  auto first = node("0/0", "AXStaticText");
  first.source.facts.value = std::string(30, 'a');
  auto second = node("0/1", "AXTextField");
  second.source.facts.title = "Name";
  second.source.facts.selectedText = "selected words";
  second.source.facts.selectedTextRange = ComputerAccessibilityTextRange{3, 14};
  ComputerInspectRenderBudget budget;
  budget.textBudget = 20;
  const auto rendered = render({first, second}, budget);
  ASSERT_EQ(rendered.elements.size(), 2u);
  EXPECT_TRUE(rendered.budget.truncated);
  EXPECT_TRUE(rendered.elements[0].detailsTruncated);
  EXPECT_EQ(rendered.elements[1].description, "text field");
  EXPECT_TRUE(rendered.elements[1].detailsTruncated);
  ASSERT_TRUE(rendered.elements[1].textSelection.has_value());
  EXPECT_TRUE(rendered.elements[1].textSelection->textTruncated);
  EXPECT_EQ(rendered.elements[1].textSelection->range, (ComputerAccessibilityTextRange{3, 14}));
  EXPECT_NE(rendered.elements[1].textSelection->text.value_or(""), "selected words");

  // With budget to spare the selection is whole and nothing is truncated.
  const auto whole = render({second});
  EXPECT_FALSE(whole.budget.truncated);
  EXPECT_EQ(whole.elements[0].textSelection->text, "selected words");
  EXPECT_FALSE(whole.elements[0].textSelection->textTruncated);
  EXPECT_EQ(whole.elements[0].description, "text field \u201CName\u201D");
}

TEST(InspectRendering, BoundsAreWindowLocalWhenShown) {
  struct Case {
    std::string name;
    std::function<void(MacOSComputerSemanticCandidate&)> setUp;
    std::optional<ComputerWindowLocalBounds> bounds;
  };
  const Case cases[] = {
      {"shown", [](auto&) {}, ComputerWindowLocalBounds{50, 60, 20, 10}},
      {"fractional", [](auto& n) { n.source.visibleFrame = platform::DesktopRect{150.5, 260.25, 20, 10}; },
       ComputerWindowLocalBounds{50.5, 60.25, 20, 10}},
      {"empty frame", [](auto& n) { n.source.visibleFrame = platform::DesktopRect{150, 260, 0, 10}; }, std::nullopt},
      {"no frame", [](auto& n) { n.source.visibleFrame.reset(); }, std::nullopt},
      {"not exposed", [](auto& n) { n.source.exposesBounds = false; }, std::nullopt},
      {"fold hides bounds", [](auto& n) { n.includesBounds = false; }, std::nullopt},
  };
  for (const auto& entry : cases) {
    auto button = node("0/0", "AXButton");
    button.includesBounds = true;
    button.source.exposesBounds = true;
    button.source.visibleFrame = platform::DesktopRect{150, 260, 20, 10};
    entry.setUp(button);
    const auto rendered = render({button});
    EXPECT_EQ(rendered.elements[0].bounds, entry.bounds) << entry.name;
  }
}

TEST(InspectRendering, FieldsCopiedFromTheSource) {
  struct Case {
    std::string name;
    std::function<void(MacOSComputerSemanticCandidate&)> setUp;
    std::function<void(const Rendered&)> check;
  };
  const Case cases[] = {
      {"offscreen is reported", [](auto& n) { n.source.visibility = MacOSComputerElementVisibility::offscreen; },
       [](const Rendered& r) { EXPECT_TRUE(r.elements[0].offscreen); }},
      {"unknown is not", [](auto& n) { n.source.visibility = MacOSComputerElementVisibility::unknown; },
       [](const Rendered& r) { EXPECT_FALSE(r.elements[0].offscreen); }},
      {"walk cut the children", [](auto& n) { n.source.childrenTruncated = true; },
       [](const Rendered& r) { EXPECT_TRUE(r.elements[0].childrenTruncated); EXPECT_FALSE(r.budget.truncated); }},
      {"url and evidence", [](auto& n) {
         n.source.facts.url = "https://example.test/";
         n.source.facts.nativeValueEvidence = foundation::Json("number");
       },
       [](const Rendered& r) {
         EXPECT_EQ(r.elements[0].url, "https://example.test/");
         EXPECT_EQ(r.elements[0].nativeValueEvidence, foundation::Json("number"));
       }},
      {"id that is no element id has no descriptor", [](auto& n) { n.source.id = "not an id"; },
       [](const Rendered& r) {
         EXPECT_TRUE(r.descriptors.empty());
         EXPECT_EQ(r.elements[0].id, "not an id");
       }},
      {"element id has a descriptor", [](auto&) {},
       [](const Rendered& r) {
         ASSERT_TRUE(r.descriptors.contains("0/0"));
         EXPECT_EQ(r.descriptors.at("0/0").windowID, 7u);
         EXPECT_EQ(r.descriptors.at("0/0").processID, 42);
       }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    auto button = node("0/0", "AXButton");
    entry.setUp(button);
    entry.check(render({button}));
  }
}

TEST(InspectRendering, SignatureFollowsTheFacts) {
  auto button = node("0/0", "AXButton");
  button.source.facts.title = "OK";
  auto renamed = button;
  renamed.source.facts.title = "Cancel";
  const auto one = render({button}).elements[0].signature;
  EXPECT_EQ(one, render({button}).elements[0].signature);
  EXPECT_NE(one, render({renamed}).elements[0].signature);
}

}  // namespace
}  // namespace wayfern
