// A target window's record: the kind its level makes it, and how each failure of the exact record
// reads as an inspect failure.
#include "app/computer_use/window_resolution/target_window_record.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace {

using TargetKind = ComputerRelatedWindowKind;
using TargetFailureCase = ComputerInspectFailure::Case;

TEST(TargetWindowRecordTest, TheLevelNamesTheKind) {
  const std::vector<std::pair<std::int64_t, TargetKind>> cases = {
      {platform::kPopUpMenuWindowLevel, TargetKind::menu},   {platform::kTornOffMenuWindowLevel, TargetKind::menu},
      {platform::kHelpWindowLevel, TargetKind::tooltip},     {platform::kModalPanelWindowLevel, TargetKind::dialog},
      {platform::kFloatingWindowLevel, TargetKind::floatingWindow}, {platform::kUtilityWindowLevel, TargetKind::floatingWindow},
      {platform::kNormalWindowLevel, TargetKind::window},    {platform::kDockWindowLevel, TargetKind::window},
      {-1, TargetKind::window},
  };
  for (const auto& [level, kind] : cases) {
    SCOPED_TRACE(level);
    EXPECT_EQ(relatedWindowKind(level), kind);
  }
}

TEST(TargetWindowRecordTest, AFiniteRectHasAPositiveSize) {
  const double infinity = INFINITY;
  EXPECT_TRUE(isFiniteRect({-10, -20, 1, 1}));
  EXPECT_FALSE(isFiniteRect({0, 0, 0, 1}));
  EXPECT_FALSE(isFiniteRect({0, 0, 1, -1}));
  EXPECT_FALSE(isFiniteRect({infinity, 0, 1, 1}));
  EXPECT_FALSE(isFiniteRect({0, 0, std::nan(""), 1}));
}

TEST(TargetWindowRecordTest, ReadsTheExactRecordAndRefusesThisProcesssWindows) {
  constexpr std::uint32_t kTargetWindow = 7;
  struct RecordOutcome {
    std::variant<MacOSComputerTargetWindowRecord, TargetFailureCase> expected;
    ComputerAccessibilityAttribute attribute = ComputerAccessibilityAttribute::windows;
  };
  struct Scenario {
    std::string name;
    std::function<void(platform::SimulatedDesktop&)> world;
    RecordOutcome outcome;
  };
  const auto own = static_cast<std::int32_t>(::getpid());
  const auto malformed = [](std::string_view member, platform::RecordValue value) {
    return [member = std::string(member), value](platform::SimulatedDesktop& desktop) {
      desktop.addWindow({.windowID = kTargetWindow, .ownerProcessID = 40, .bounds = {0, 0, 10, 10}});
      auto entries = *desktop.copyWindowRecords(kTargetWindow)->front().dictionaryValue();
      for (auto& [name, entry] : entries) {
        if (name == member) entry = value;
      }
      desktop.overrideWindowRecord(kTargetWindow, platform::RecordValue::dictionary(entries));
    };
  };
  const std::vector<Scenario> scenarios = {
      {"a utility window of another process",
       [](auto& desktop) {
         desktop.addWindow({.windowID = kTargetWindow, .ownerProcessID = 40, .bounds = {5, 6, 70, 80},
                            .layer = platform::kUtilityWindowLevel});
       },
       {MacOSComputerTargetWindowRecord{kTargetWindow, 40, {5, 6, 70, 80}, TargetKind::floatingWindow}}},
      {"no such window", [](auto&) {}, {TargetFailureCase::windowUnavailable}},
      {"no list at all", [](auto& desktop) { desktop.failNextCalls(platform::SimulatedDesktopOperation::copyWindowRecord, 1); },
       {TargetFailureCase::windowUnavailable}},
      {"an owner of 0", malformed(platform::window_record_key::ownerPID, platform::RecordValue::integer(0)),
       {TargetFailureCase::windowOwnerInvalid}},
      {"a fractional layer", malformed(platform::window_record_key::layer, platform::RecordValue::real(0.5)),
       {TargetFailureCase::accessibilityValueInvalid, ComputerAccessibilityAttribute::windowFrame}},
      {"no bounds", malformed(platform::window_record_key::bounds, platform::RecordValue::text("none")),
       {TargetFailureCase::accessibilityValueInvalid, ComputerAccessibilityAttribute::windowFrame}},
      {"a window of this process",
       [own](auto& desktop) { desktop.addWindow({.windowID = kTargetWindow, .ownerProcessID = own, .bounds = {0, 0, 10, 10}}); },
       {TargetFailureCase::selfApplicationUnsupported}},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    platform::SimulatedDesktop desktop;
    scenario.world(desktop);
    const auto record = readTargetWindow(desktop, kTargetWindow);
    if (const auto* expected = std::get_if<MacOSComputerTargetWindowRecord>(&scenario.outcome.expected)) {
      EXPECT_EQ(record, *expected);
      continue;
    }
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error().kind, std::get<TargetFailureCase>(scenario.outcome.expected));
    EXPECT_EQ(record.error().windowID, kTargetWindow);
    if (record.error().kind == TargetFailureCase::accessibilityValueInvalid) {
      EXPECT_EQ(record.error().attribute, scenario.outcome.attribute);
    }
  }
}

}  // namespace
}  // namespace wayfern
