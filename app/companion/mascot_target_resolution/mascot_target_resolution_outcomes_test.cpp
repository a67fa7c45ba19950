#include <gtest/gtest.h>

#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"

namespace wayfern {
namespace mascot_target_resolution_outcomes_test {

using Failure = MascotTargetResolutionFailure;

// The resolver compares failures to tell a repeated one from a new one: payloads nested several levels
// deep take part, and a process that is absent differs from any process.
TEST(MascotTargetResolutionFailure, ComparesNestedPayloadsAndAbsentProcesses) {
  const Failure ambiguous =
      Failure::eligibilityPolicy{MascotWindowEligibilityPolicyFailure::pointerDisplayAmbiguous{{{1920, 10}}, {3, 7}}};
  const Failure copy = ambiguous;
  EXPECT_EQ(copy, ambiguous);
  EXPECT_NE(ambiguous, Failure(Failure::eligibilityPolicy{
                           MascotWindowEligibilityPolicyFailure::pointerDisplayAmbiguous{{{1920, 10}}, {7, 3}}}));
  EXPECT_NE(
      ambiguous,
      Failure(Failure::eligibilityPolicy{MascotWindowEligibilityPolicyFailure::pointerOutsideDisplays{{{1920, 10}}}}));

  const Failure terminatedSelection = Failure::selectionFrontmostProcessMismatch{std::nullopt, 900};
  EXPECT_NE(terminatedSelection, Failure(Failure::selectionFrontmostProcessMismatch{0, 900}));
  EXPECT_EQ(terminatedSelection, Failure(Failure::selectionFrontmostProcessMismatch{std::nullopt, 900}));
  EXPECT_NE(Failure(Failure::inputStreamEndedUnexpectedly{MascotTargetInputStream::focusedWindow{900}}),
            Failure(Failure::inputStreamEndedUnexpectedly{MascotTargetInputStream::focusedWindow{901}}));
}

}  // namespace mascot_target_resolution_outcomes_test
}  // namespace wayfern
