#include "app/home_settings/permission_guide_request/permission_guide_window_selection_policy.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Selection = PermissionGuideWindowSelection;
using SelectionFailure = PermissionGuideWindowSelectionFailure;
using SelectionOutcome = std::expected<Selection, SelectionFailure>;

constexpr std::int32_t kSettingsProcess = 4711;
constexpr int kFloatingLayer = 3;

struct CandidateShape {
  std::uint32_t windowID = 0;
  std::int32_t processID = kSettingsProcess;
  GeometryRect rect{100, 80, 780, 640};
  int layer = 0;
  bool isOnScreen = true;
  double alpha = 1;
};

std::vector<OnScreenWindowCandidate> frontToBack(const std::vector<CandidateShape>& shapes) {
  std::vector<OnScreenWindowCandidate> candidates;
  for (const auto& shape : shapes) {
    candidates.push_back({{shape.windowID, shape.processID},
                          static_cast<int>(candidates.size()),
                          {shape.rect, WindowCoordinateSpace::windowServerGlobalTopLeft},
                          shape.layer,
                          shape.isOnScreen,
                          shape.alpha});
  }
  return candidates;
}

SelectionOutcome selectedWindow(std::uint32_t windowID) {
  return Selection::selected{{windowID, kSettingsProcess}};
}

std::string selectionOutcomeText(const SelectionOutcome& outcome) {
  if (!outcome) return outcome.error().describe();
  return std::visit(CaseVisitor{
                        [](const Selection::selected& selected) {
                          return "selected(" + std::to_string(selected.identity.windowID) + ")";
                        },
                        [](const Selection::conflict& conflict) {
                          std::string text = "conflict(";
                          for (const auto& identity : conflict.identities) {
                            text += std::to_string(identity.windowID) + " ";
                          }
                          return text + ")";
                        },
                        [](const Selection::none&) { return std::string("none"); },
                    },
                    outcome->value);
}

struct SelectionCase {
  std::string name;
  std::int32_t processID = kSettingsProcess;
  std::vector<CandidateShape> candidates;
  SelectionOutcome expected;
};

TEST(PermissionGuideWindowSelectionPolicyTest, ChoosesTheOneOrdinaryVisibleWindowOfTheProcess) {
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<SelectionCase> cases = {
      {"process 0 fails before the candidates are read", 0, {{.windowID = 7, .processID = 0}},
       std::unexpected(SelectionFailure::invalidProcessID{0})},
      {"process -1 with no candidates fails", -1, {}, std::unexpected(SelectionFailure::invalidProcessID{-1})},
      {"no candidates: none yet", kSettingsProcess, {}, Selection::none{}},
      {"one matching window", kSettingsProcess, {{.windowID = 95}}, selectedWindow(95)},
      {"alpha 0 drops out", kSettingsProcess, {{.windowID = 95, .alpha = 0}}, Selection::none{}},
      {"alpha 0.01 qualifies", kSettingsProcess, {{.windowID = 95, .alpha = 0.01}}, selectedWindow(95)},
      {"alpha above 1 qualifies", kSettingsProcess, {{.windowID = 95, .alpha = 1.5}}, selectedWindow(95)},
      {"alpha not a number drops out", kSettingsProcess, {{.windowID = 95, .alpha = notANumber}}, Selection::none{}},
      {"width 0 drops out", kSettingsProcess, {{.windowID = 95, .rect = {100, 80, 0, 640}}}, Selection::none{}},
      {"height 0 drops out", kSettingsProcess, {{.windowID = 95, .rect = {100, 80, 780, 0}}}, Selection::none{}},
      {"a negative width counts by its size", kSettingsProcess, {{.windowID = 95, .rect = {400, 80, -300, 200}}},
       selectedWindow(95)},
      {"not on screen drops out", kSettingsProcess, {{.windowID = 95, .isOnScreen = false}}, Selection::none{}},
      {"a frontmost floating panel of the process is ignored", kSettingsProcess,
       {{.windowID = 300, .layer = kFloatingLayer}, {.windowID = 95}}, selectedWindow(95)},
      {"a window below the normal layer is ignored", kSettingsProcess, {{.windowID = 95, .layer = -20}},
       Selection::none{}},
      {"windows of other processes never count", kSettingsProcess,
       {{.windowID = 10, .processID = 99}, {.windowID = 95}, {.windowID = 11, .processID = 100}},
       selectedWindow(95)},
      {"only other processes' windows: none", kSettingsProcess, {{.windowID = 10, .processID = 99}},
       Selection::none{}},
      {"two qualifying windows conflict, by window number", kSettingsProcess,
       {{.windowID = 812}, {.windowID = 95}},
       Selection::conflict{{{95, kSettingsProcess}, {812, kSettingsProcess}}}},
      {"the conflict lists only the qualifying windows", kSettingsProcess,
       {{.windowID = 812}, {.windowID = 500, .alpha = 0}, {.windowID = 95}, {.windowID = 40, .processID = 1}},
       Selection::conflict{{{95, kSettingsProcess}, {812, kSettingsProcess}}}},
      {"window numbers compare unsigned", kSettingsProcess, {{.windowID = 0x80000000u}, {.windowID = 1}},
       Selection::conflict{{{1, kSettingsProcess}, {0x80000000u, kSettingsProcess}}}},
  };
  const PermissionGuideWindowSelectionPolicy policy{0};
  for (const auto& testCase : cases) {
    const auto candidates = frontToBack(testCase.candidates);
    const auto selected = policy.select(testCase.processID, candidates);
    EXPECT_TRUE(selected == testCase.expected) << testCase.name << ": " << selectionOutcomeText(selected) << " where "
                                               << selectionOutcomeText(testCase.expected) << " was expected";
  }
}

TEST(PermissionGuideWindowSelectionPolicyTest, TheLayerComparedIsThePolicys) {
  const auto candidates = frontToBack({{.windowID = 95}, {.windowID = 300, .layer = kFloatingLayer}});
  EXPECT_EQ(PermissionGuideWindowSelectionPolicy{kFloatingLayer}.select(kSettingsProcess, candidates),
            selectedWindow(300));
}

TEST(PermissionGuideWindowSelectionPolicyTest, TheFailureNamesTheRejectedProcess) {
  EXPECT_EQ(SelectionFailure(SelectionFailure::invalidProcessID{-1}).describe(),
            "Wayfern.PermissionGuideWindowSelectionFailure.invalidProcessID(processID: -1)");
}

}  // namespace
}  // namespace wayfern
