// How a lease reads a process's focus state, and how a real activation rewrites it.
#include "app/computer_use/focus_control/synthetic_app_focus_state.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

constexpr MacOSComputerProcessInstanceIdentity kInstance{70, 1000, 20};
constexpr MacOSComputerProcessInstanceIdentity kRelaunched{70, 1001, 0};

MacOSComputerSyntheticAppFocusState stateOf(bool believesActive, bool believesFocused, bool active) {
  return {kInstance, believesActive, believesFocused, active};
}

TEST(SyntheticAppFocusState, EvaluatesWhatWasStoredAgainstTheFrontmostProcess) {
  struct Case {
    const char* name;
    std::optional<MacOSComputerSyntheticAppFocusState> stored;
    MacOSComputerProcessInstanceIdentity identity;
    std::optional<std::int32_t> frontmost;
    MacOSComputerSyntheticAppFocusState expected;
    bool needsEvents;
  };
  const std::vector<Case> cases{
      {"nothing stored, behind", std::nullopt, kInstance, 71, stateOf(false, false, false), true},
      {"nothing stored, in front", std::nullopt, kInstance, 70, stateOf(false, false, true), false},
      {"another instance stored", stateOf(true, true, false), kRelaunched, 71, {kRelaunched, false, false, false}, true},
      {"no frontmost, focus given before", stateOf(true, true, false), kInstance, std::nullopt, stateOf(true, true, false),
       false},
      {"no frontmost, was really active", stateOf(true, true, true), kInstance, std::nullopt, stateOf(false, false, false),
       true},
      {"was active and still is", stateOf(true, true, true), kInstance, 70, stateOf(true, true, true), false},
      {"was active, another came in front", stateOf(true, true, true), kInstance, 71, stateOf(false, false, false), true},
      {"focus given before, still behind", stateOf(true, true, false), kInstance, 71, stateOf(true, true, false), false},
      {"believes only active", stateOf(true, false, false), kInstance, 71, stateOf(true, false, false), true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto evaluated = evaluatedFocusState(testCase.stored, testCase.identity, testCase.frontmost);
    EXPECT_EQ(evaluated, testCase.expected);
    EXPECT_EQ(evaluated.needsSyntheticFocus(), testCase.needsEvents);
  }
}

TEST(SyntheticAppFocusState, RealActivationEndsOnlyTheBeliefsOfTheApplicationThatWasInFront) {
  // A background process given synthetic focus keeps its beliefs when another application activates.
  EXPECT_EQ(afterApplicationActivation(stateOf(true, true, false), 71), stateOf(true, true, false));
  // One that was really in front loses them.
  EXPECT_EQ(afterApplicationActivation(stateOf(true, true, true), 71), stateOf(false, false, false));
  // Its own activation makes it active; beliefs follow only for one that was active before.
  EXPECT_EQ(afterApplicationActivation(stateOf(false, false, false), 70), stateOf(false, false, true));
  EXPECT_EQ(afterApplicationActivation(stateOf(false, false, true), 70), stateOf(true, true, true));
}

}  // namespace
}  // namespace wayfern
