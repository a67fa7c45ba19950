#include "app/home_settings/permission_guide/view/permission_guide_view_model.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

constexpr PermissionGuideColor kInk{0.1, 0.1, 0.12, 1};
constexpr PermissionGuideColor kPaper{0.95, 0.95, 0.97, 1};

TEST(PermissionGuideViewModelTest, ColoursAndTextsFollowThePermissionAndTheAppearance) {
  const auto dark = PermissionGuideViewModel::make(SystemPermissionGuideKind::screenCapture, {false, kPaper, kPaper});
  EXPECT_EQ(dark.texts.instructionTextKey, "home.screenCaptureGate.drag.detail");
  EXPECT_EQ(dark.instructionText, kPaper.withOpacity(0.9));
  EXPECT_DOUBLE_EQ(dark.rowBackground.alpha, 0.9);
  EXPECT_EQ(dark.panelBorder, (PermissionGuideColor{1, 1, 1, 0.18}));
  EXPECT_EQ(dark.rowBorder, (PermissionGuideColor{1, 1, 1, 0.16}));
  EXPECT_EQ(dark.closeCircle, (PermissionGuideColor{1, 1, 1, 0.08}));

  const auto light = PermissionGuideViewModel::make(SystemPermissionGuideKind::accessibility, {true, kInk, kInk});
  EXPECT_EQ(light.texts.instructionTextKey, "home.accessibilityGate.drag.detail");
  EXPECT_EQ(light.texts.iconAccessibilityLabelKey, "home.accessibilityGate.drag.accessibilityLabel");
  EXPECT_EQ(light.instructionText, kInk.withOpacity(0.82));
  EXPECT_DOUBLE_EQ(light.rowBackground.alpha, 0.94);
  EXPECT_EQ(light.panelBorder, (PermissionGuideColor{0, 0, 0, 0.13}));
  EXPECT_EQ(light.rowBorder, (PermissionGuideColor{0, 0, 0, 0.10}));
  EXPECT_EQ(light.closeCircle, (PermissionGuideColor{0, 0, 0, 0.045}));
  EXPECT_NE(light.css().find("rgba(0,0,0,0.13)"), std::string::npos) << light.css();
}

TEST(PermissionGuideViewModelTest, TheInstructionShrinksToSeventyTwoPercentAndNoFurther) {
  struct Case {
    double natural;
    double available;
    double size;
  };
  const Case cases[] = {{300, 400, 12}, {400, 400, 12}, {480, 400, 10}, {1000, 400, 8.64}, {0, 400, 12}};
  for (const auto& testCase : cases) {
    EXPECT_DOUBLE_EQ(permissionGuideInstructionPointSize(testCase.natural, testCase.available), testCase.size)
        << testCase.natural;
  }
}

}  // namespace
}  // namespace wayfern
