#include "app/shell/status_menu/menu_bar_status_item_policies.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using PolicyIconContent = MenuBarStatusItemIconContent;
using PolicyVisibility = MascotConditionalVisibility;

MascotAppearanceID policyAppearance() { return MascotAppearanceID::make("corvy").value(); }

TEST(MenuBarStatusItemIconPolicy, TheMascotShowsExactlyWhenItsFigureIsNotOnScreen) {
  struct Case {
    const char* name;
    std::optional<PolicyVisibility> coordinator;  // absent: mascot presentation unavailable
    bool preferenceVisible;
    PolicyIconContent expected;
  };
  const PolicyIconContent application{PolicyIconContent::Application{}};
  const PolicyIconContent mascot{PolicyIconContent::Mascot{policyAppearance()}};
  const std::vector<Case> cases = {
      {"figure on a window", PolicyVisibility::visible{}, true, application},
      {"figure hidden in a full-screen window", PolicyVisibility::hidden{MascotConditionalHiddenReason::fullscreen}, true, mascot},
      {"figure hidden in its top-edge pose", PolicyVisibility::hidden{MascotConditionalHiddenReason::topEdgePose}, true, mascot},
      {"preference hidden, figure would be visible", PolicyVisibility::visible{}, false, mascot},
      {"preference hidden, full screen", PolicyVisibility::hidden{MascotConditionalHiddenReason::fullscreen}, false, mascot},
      {"mascot presentation unavailable", std::nullopt, false, application},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBarStatusItemIconInputs inputs{.mascot = std::nullopt, .mascotPreferenceVisible = c.preferenceVisible,
                                       .permissions = SystemPermissionSnapshot{}};
    if (c.coordinator) inputs.mascot = {{*c.coordinator, policyAppearance()}};
    const auto observation = MenuBarStatusItemIconPolicy::decide(inputs);
    EXPECT_EQ(observation.content, c.expected);
    EXPECT_EQ(observation.conditionalVisibility, c.coordinator.value_or(PolicyVisibility::visible{}));
  }
}

TEST(MenuBarStatusItemIconPolicy, AccessibilityComesFromThePermissionSnapshotAndIsNotGrantedWithoutOne) {
  MenuBarStatusItemIconInputs inputs{
      .mascot = std::nullopt,
      .mascotPreferenceVisible = true,
      .permissions = SystemPermissionSnapshot{.accessibility = SystemPermissionAuthorization::granted,
                                              .screenCapture = SystemPermissionAuthorization::notGranted}};
  EXPECT_EQ(MenuBarStatusItemIconPolicy::decide(inputs).accessibilityAuthorization,
            SystemPermissionAuthorization::granted);
  inputs.permissions.reset();
  EXPECT_EQ(MenuBarStatusItemIconPolicy::decide(inputs).accessibilityAuthorization,
            SystemPermissionAuthorization::notGranted);
}

TEST(MenuBarStatusItemIconPolicy, TheIconIsNamedByTheApplicationOrTheAppearance) {
  EXPECT_EQ(MenuBarStatusItemIconPolicy::iconName({PolicyIconContent::Application{}}), "WayfernMenuBarIcon");
  EXPECT_EQ(MenuBarStatusItemIconPolicy::iconName({PolicyIconContent::Mascot{policyAppearance()}}), "corvy");
}

TEST(MenuBarStatusItemInteractionPolicy, OnlyPressesInsideTheButtonOfItsWindowAreTaken) {
  using Kind = MenuBarStatusItemPointerEvent::Kind;
  using Interaction = MenuBarStatusItemInteraction;
  const MenuBarStatusItemButton button{.window = 7, .x = 100, .y = 0, .width = 24, .height = 22};
  struct Case {
    const char* name;
    MenuBarStatusItemPointerEvent event;
    Interaction expected;
  };
  const std::vector<Case> cases = {
      {"right press inside", {Kind::rightMouseDown, 7, 110, 10}, Interaction::prepareShowMenuFinishAndConsume},
      {"left press inside", {Kind::leftMouseDown, 7, 110, 10}, Interaction::prepareAndPassThrough},
      {"left press on the button's corner", {Kind::leftMouseDown, 7, 100, 0}, Interaction::prepareAndPassThrough},
      {"other press inside", {Kind::other, 7, 110, 10}, Interaction::passThrough},
      {"right press on another window", {Kind::rightMouseDown, 8, 110, 10}, Interaction::passThrough},
      {"right press without a window", {Kind::rightMouseDown, std::nullopt, 110, 10}, Interaction::passThrough},
      {"right press left of the button", {Kind::rightMouseDown, 7, 99, 10}, Interaction::passThrough},
      {"right press just past its right edge", {Kind::rightMouseDown, 7, 124, 10}, Interaction::passThrough},
      {"left press below it", {Kind::leftMouseDown, 7, 110, 22}, Interaction::passThrough},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MenuBarStatusItemInteractionPolicy::decide(c.event, button), c.expected);
  }
  // A button without a window takes presses without one.
  const MenuBarStatusItemButton windowless{.window = std::nullopt, .x = 0, .y = 0, .width = 24, .height = 22};
  EXPECT_EQ(MenuBarStatusItemInteractionPolicy::decide({Kind::leftMouseDown, std::nullopt, 5, 5}, windowless),
            Interaction::prepareAndPassThrough);
  EXPECT_EQ(MenuBarStatusItemInteractionPolicy::decide({Kind::leftMouseDown, 7, 5, 5}, windowless),
            Interaction::passThrough);
}

TEST(MenuBarInteractionTargetCapture, APreparedTargetIsTakenOnceAndARunningOperationLeavesNone) {
  using TargetCapture = MenuBarInteractionTargetCapture<std::string>;
  TargetCapture capture;
  EXPECT_EQ(capture.state(), TargetCapture::State{});
  int resolved = 0;
  const auto resolve = [&]() -> std::optional<std::string> {
    ++resolved;
    return "frontmost window";
  };

  capture.prepare(false, resolve);
  EXPECT_EQ(capture.take(), TargetCapture::State{TargetCapture::State::Available{"frontmost window"}});
  EXPECT_EQ(capture.take(), TargetCapture::State{TargetCapture::State::NotPrepared{}});

  capture.prepare(true, resolve);
  EXPECT_EQ(resolved, 1) << "nothing is resolved while an operation runs";
  EXPECT_EQ(capture.state(), TargetCapture::State{TargetCapture::State::Unavailable{}});
  capture.discard();
  EXPECT_EQ(capture.state(), TargetCapture::State{TargetCapture::State::NotPrepared{}});

  capture.prepare(false, [] { return std::optional<std::string>{}; });
  EXPECT_EQ(capture.take(), TargetCapture::State{TargetCapture::State::Unavailable{}});
}

}  // namespace
}  // namespace wayfern
