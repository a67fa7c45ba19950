#include "app/computer_use/element_model/macos_computer_visited_element_read.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

// Facts held in memory for one element, with a log of what the visit asked.
class InMemoryVisitSource final : public MacOSComputerElementVisitSource {
 public:
  std::optional<MacOSComputerInspectElementSnapshot> snapshot;
  std::vector<std::string> actions;
  bool valueSettable = false;
  std::optional<ComputerInspectFailure> actionFailure;
  std::vector<std::string> calls;

  Result<std::optional<MacOSComputerInspectElementSnapshot>> readSnapshot(const platform::AccessibilityElement&) override {
    calls.emplace_back("snapshot");
    return snapshot;
  }
  Result<std::vector<std::string>> readActionNames(const platform::AccessibilityElement&, bool disclosure) override {
    calls.emplace_back(disclosure ? "actions+disclosure" : "actions");
    if (actionFailure) return std::unexpected(*actionFailure);
    return actions;
  }
  Result<bool> isValueSettable(const platform::AccessibilityElement&) override {
    calls.emplace_back("valueSettable");
    return valueSettable;
  }
  Result<MacOSComputerElementFacts> readFacts(const platform::AccessibilityElement&, const std::string& role,
                                              const std::optional<std::string>& subrole, std::vector<std::string> names,
                                              bool details) override {
    calls.emplace_back(details ? "facts+details" : "facts");
    MacOSComputerElementFacts facts;
    facts.role = role;
    facts.subrole = subrole;
    facts.actionNames = std::move(names);
    return facts;
  }
};

const platform::AccessibilityElement kElement{7, ":1.9", "/org/a11y/atspi/accessible/12"};
const platform::DesktopRect kClip{0, 0, 300, 200};

MacOSComputerInspectElementSnapshot snapshotOf(std::optional<std::string> role, std::optional<platform::DesktopRect> frame) {
  return {frame, std::move(role), std::nullopt, std::nullopt};
}

TEST(MacOSComputerVisitedElement, GeometryVisibilityAndFacts) {
  struct Row {
    std::string name;
    std::optional<MacOSComputerInspectElementSnapshot> snapshot;
    std::vector<std::string> actions;
    bool valueSettable;
    MacOSComputerVisitOptions options;
    std::optional<platform::DesktopRect> clip;
    bool kept;
    std::optional<platform::DesktopRect> visibleFrame;
    bool exposesBounds;
    MacOSComputerElementVisibility visibility;
    std::vector<std::string> calls;
  };
  using V = MacOSComputerElementVisibility;
  const platform::DesktopRect inside{10, 10, 50, 20};
  const platform::DesktopRect outside{400, 10, 50, 20};
  const platform::DesktopRect hairline{0, 199, 300, 1.005};
  // GTK 3's origin of a widget it does not draw, moved onto the screen by its window's offset.
  const platform::DesktopRect notDrawn{-2147483328, -2147483369, 1, 1};
  // Drawn, far below the clip: the end of a long document, which a scroll brings into view.
  const platform::DesktopRect farBelow{10, 60000, 50, 20};
  auto disclosing = snapshotOf("AXDisclosureTriangle", inside);
  disclosing.disclosing = false;
  const Row rows[] = {
      {"hidden", std::nullopt, {}, false, {true, true, false}, kClip, false, {}, false, V::visible, {"snapshot"}},
      {"button inside", snapshotOf("AXButton", inside), {}, false, {true, false, false}, kClip, true, inside, true,
       V::visible, {"snapshot", "actions", "facts"}},
      {"partly inside", snapshotOf("AXButton", platform::DesktopRect{280, 190, 50, 20}), {}, false, {true, false, true},
       kClip, true, platform::DesktopRect{280, 190, 20, 10}, true, V::visible, {"snapshot", "actions", "facts+details"}},
      {"hairline on the clip's bottom", snapshotOf("AXSplitter", hairline), {}, false, {true, false, false}, kClip, true,
       hairline.intersection(kClip), false, V::visible, {"snapshot", "actions", "facts"}},
      {"hairline without the visibility flag", snapshotOf("AXSplitter", hairline), {}, false, {false, false, false}, kClip,
       true, hairline.intersection(kClip), true, V::visible, {"snapshot", "actions", "facts"}},
      {"unbounded clip", snapshotOf("AXButton", outside), {}, false, {true, false, false}, std::nullopt, true, outside, false,
       V::visible, {"snapshot", "actions", "facts"}},
      {"outside, pruned", snapshotOf("AXButton", outside), {}, false, {true, false, false}, kClip, false, {}, false,
       V::visible, {"snapshot"}},
      {"outside, kept offscreen", snapshotOf("AXButton", outside), {}, false, {true, true, false}, kClip, true, std::nullopt,
       true, V::offscreen, {"snapshot", "actions", "facts"}},
      {"outside, kept without the visibility flag", snapshotOf("AXButton", outside), {}, false, {false, true, false}, kClip,
       true, std::nullopt, true, V::visible, {"snapshot", "actions", "facts"}},
      {"no frame, facts not read", snapshotOf("AXButton", std::nullopt), {}, false, {true, false, false}, kClip, true,
       std::nullopt, false, V::unknown, {"snapshot", "actions"}},
      {"no frame, kept offscreen", snapshotOf("AXButton", std::nullopt), {}, false, {true, true, false}, kClip, true,
       std::nullopt, false, V::unknown, {"snapshot", "actions", "facts"}},
      {"menu without a frame", snapshotOf("AXMenu", std::nullopt), {}, false, {true, true, false}, kClip, false, {}, false,
       V::visible, {"snapshot"}},
      {"closed submenu, not drawn", snapshotOf("AXMenu", notDrawn), {}, false, {true, true, false}, kClip, false, {}, false,
       V::visible, {"snapshot"}},
      {"menu of the menu bar, drawn", snapshotOf("AXMenu", inside), {"AXPress"}, false, {true, true, false}, kClip, true,
       inside, true, V::visible, {"snapshot", "actions", "facts"}},
      {"closed menu's item, not drawn, where offscreen elements are kept", snapshotOf("AXMenuItem", notDrawn), {"AXPress"},
       false, {true, true, false}, kClip, false, {}, false, V::visible, {"snapshot"}},
      {"closed menu's item, not drawn, unbounded clip", snapshotOf("AXMenuItem", notDrawn), {"AXPress"}, false,
       {false, true, false}, std::nullopt, false, {}, false, V::visible, {"snapshot"}},
      {"drawn far below the clip, kept offscreen", snapshotOf("AXStaticText", farBelow), {}, false, {true, true, false}, kClip,
       true, std::nullopt, true, V::offscreen, {"snapshot", "actions", "facts"}},
      {"no role", snapshotOf(std::nullopt, inside), {}, false, {true, false, false}, kClip, true, inside, true, V::visible,
       {"snapshot", "actions"}},
      {"plain element, value not settable", snapshotOf("AXUnknown", inside), {}, false, {true, false, false}, kClip, true,
       inside, true, V::visible, {"snapshot", "actions", "valueSettable"}},
      {"plain element, value settable", snapshotOf("AXUnknown", inside), {}, true, {true, false, false}, kClip, true, inside,
       true, V::visible, {"snapshot", "actions", "valueSettable", "facts"}},
      {"plain element with an action", snapshotOf("AXUnknown", inside), {"AXPress"}, false, {true, false, false}, kClip,
       true, inside, true, V::visible, {"snapshot", "actions", "facts"}},
      {"disclosure state known", disclosing, {}, false, {true, false, false}, kClip, true, inside, true, V::visible,
       {"snapshot", "actions+disclosure", "facts"}},
  };
  for (const auto& row : rows) {
    InMemoryVisitSource source;
    source.snapshot = row.snapshot;
    source.actions = row.actions;
    source.valueSettable = row.valueSettable;
    const auto result = readVisitedElement(kElement, source, row.options, std::nullopt, row.clip);
    ASSERT_TRUE(result) << row.name;
    EXPECT_EQ(source.calls, row.calls) << row.name;
    ASSERT_EQ(result->has_value(), row.kept) << row.name;
    if (!row.kept) continue;
    const MacOSComputerVisitedElement& visited = **result;
    EXPECT_EQ(visited.visibleFrame, row.visibleFrame) << row.name;
    EXPECT_EQ(visited.exposesBounds, row.exposesBounds) << row.name;
    EXPECT_EQ(visited.visibility, row.visibility) << row.name;
    EXPECT_EQ(visited.frame, row.snapshot->frame) << row.name;
    EXPECT_EQ(visited.facts.has_value(), row.calls.back().starts_with("facts")) << row.name;
    ASSERT_TRUE(visited.retainedIdentity) << row.name;
    EXPECT_TRUE(*visited.retainedIdentity == MacOSComputerNativeElementIdentity::retaining(kElement)) << row.name;
  }
}

TEST(MacOSComputerVisitedElement, UsesTheGivenSnapshotAndPassesFailuresOn) {
  InMemoryVisitSource source;
  const auto given = readVisitedElement(kElement, source, {}, snapshotOf("AXButton", platform::DesktopRect{1, 1, 5, 5}), kClip);
  ASSERT_TRUE(given && *given);
  EXPECT_EQ(source.calls, (std::vector<std::string>{"actions", "facts"}));

  InMemoryVisitSource failing;
  failing.snapshot = snapshotOf("AXButton", platform::DesktopRect{1, 1, 5, 5});
  failing.actionFailure = ComputerInspectFailure(ComputerInspectFailure::Case::deadlineExceeded, 42);
  const auto failed = readVisitedElement(kElement, failing, {}, std::nullopt, kClip);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ComputerInspectFailure::Case::deadlineExceeded);
  EXPECT_EQ(failed.error().windowID, 42u);
}

}  // namespace
}  // namespace wayfern
