#include "app/windows/observation_model/pointer_and_classification_records.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(WindowClassification, RolesAndControlsClassify) {
  using Occlusion = WindowOcclusionClassification;
  EXPECT_EQ(Occlusion::ofRole("AXWindow", "AXStandardWindow"), Occlusion(Occlusion::ordinaryWindow{}));
  EXPECT_EQ(Occlusion::ofRole("AXWindow", "AXSystemDialog"), Occlusion(Occlusion::dialog{}));
  EXPECT_EQ(Occlusion::ofRole("AXWindow", ""), Occlusion(Occlusion::unknown{}));
  EXPECT_EQ(Occlusion::ofRole("AXSheet", "AXStandardWindow"), Occlusion(Occlusion::sheet{}));
  EXPECT_EQ(Occlusion::ofRole("AXMenu", ""), Occlusion(Occlusion::menu{}));
  using Outcome = WindowStandardControlClassificationOutcome;
  EXPECT_NE(Outcome(Outcome::controls{}), Outcome(Outcome::notAccessibilityTopLevelWindow{}));
  EXPECT_EQ(Outcome(Outcome::controls{{WindowStandardControl::zoom, WindowStandardControl::close}}),
            Outcome(Outcome::controls{{WindowStandardControl::close, WindowStandardControl::zoom}}));
}

}  // namespace
}  // namespace wayfern
