#include "app/companion/desktop/handoff_hint/hint_panel_fade.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

// The curves' ends, their clamping, and their shape: ease out is ahead of linear, ease in behind, and
// both only grow; the values at a quarter and a half are those of the standard curves.
TEST(HintPanelFadeTest, TheCurvesRunFromZeroToOneAheadOfOrBehindLinearTime) {
  for (const auto curve : {HintPanelTimingCurve::easeOut, HintPanelTimingCurve::easeIn}) {
    EXPECT_EQ(hintPanelFadeProgress(curve, 0), 0);
    EXPECT_EQ(hintPanelFadeProgress(curve, 1), 1);
    EXPECT_EQ(hintPanelFadeProgress(curve, -0.5), 0);
    EXPECT_EQ(hintPanelFadeProgress(curve, 2), 1);
    double previous = 0;
    for (int step = 1; step < 100; ++step) {
      const double value = hintPanelFadeProgress(curve, step / 100.0);
      EXPECT_GE(value, previous);
      if (curve == HintPanelTimingCurve::easeOut) {
        EXPECT_GT(value, step / 100.0);
      } else {
        EXPECT_LT(value, step / 100.0);
      }
      previous = value;
    }
  }
  EXPECT_NEAR(hintPanelFadeProgress(HintPanelTimingCurve::easeOut, 0.5), 0.6846, 1e-3);
  EXPECT_NEAR(hintPanelFadeProgress(HintPanelTimingCurve::easeIn, 0.5), 1 - 0.6846, 1e-3);
  EXPECT_NEAR(hintPanelFadeProgress(HintPanelTimingCurve::easeOut, 0.25), 0.3781, 1e-3);
}

}  // namespace
}  // namespace wayfern
