// The status item's recent conversations from the home view model over the real bus and the stand-in
// runtime, read by a host on a private session bus.
#include "app/shell/application/menu_bar_controller.hpp"

#include "app/conversation/history_list/testing/home_view_model_fixture.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"

namespace wayfern {
namespace {

class MenuBarControllerRecentTest : public testing::HomeViewModelFixture {
 protected:
  std::unique_ptr<WayfernMenuBarController> makeController(AgentRuntimeLaunchState::Case launch) {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
    launch_ = launch;
    return std::make_unique<WayfernMenuBarController>(
        WayfernMenuBarPresentationActions{},
        WayfernMenuBarController::Sources{
            .newTask = {},
            .quit = {},
            .launchState = [this] {
              return launch_ == AgentRuntimeLaunchState::Case::ready ? AgentRuntimeLaunchState::ready(*identity_)
                                                                     : AgentRuntimeLaunchState::starting();
            },
            .startRuntimeIfIdle = [this] { ++runtimeStarts_; },
            .recent = model_,
            .selectRecentThread = {}},
        icons_.path());
  }
  std::string openMenu(WayfernMenuBarController& controller) {
    EXPECT_TRUE(controller.start(application_));
    const auto name = watcher_.registered().at(0);
    host_.callMenu(name, "AboutToShow", g_variant_new("(i)", 0));
    return name;
  }

  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
  AgentRuntimeLaunchState::Case launch_ = AgentRuntimeLaunchState::Case::ready;
  int runtimeStarts_ = 0;
};

TEST_F(MenuBarControllerRecentTest, OpeningTheMenuLoadsTheRecentThreadsWhileTheRuntimeIsReadyAndListsTheNewestFive) {
  startWith(testing::numberedThreads(8));
  auto controller = makeController(AgentRuntimeLaunchState::Case::ready);
  const auto name = openMenu(*controller);
  ASSERT_TRUE(runUntil([&] { return model_->recentState().kind == HomeThreadCollectionState::Case::ready; }));
  const auto layout = host_.menuLayout(name);
  SCOPED_TRACE(layout);
  EXPECT_EQ(model_->recentThreads().size(), 6u);
  for (int thread = 1; thread <= 5; ++thread) EXPECT_NE(layout.find(fmt::format("'Thread {}'", thread)), std::string::npos);
  EXPECT_EQ(layout.find("'Thread 6'"), std::string::npos);
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

TEST_F(MenuBarControllerRecentTest, WhileTheRuntimeIsNotReadyOpeningTheMenuLoadsNothing) {
  startWith(testing::numberedThreads(3));
  auto controller = makeController(AgentRuntimeLaunchState::Case::starting);
  openMenu(*controller);
  runFor(std::chrono::milliseconds(300));
  EXPECT_EQ(model_->recentState().kind, HomeThreadCollectionState::Case::idle);
  EXPECT_EQ(standInReceivedCount("thread/list"), 0);
  controller->stop();
  controller.reset();
  g_object_unref(application_);
}

// The item's icon as a host reads it, decided afresh from the application's inputs: the permission state,
// and the mascot while its presentation exists.
class MenuBarControllerIconTest : public ::testing::Test {
 protected:
  MenuBarControllerIconTest() {
    foundation::testing::writeTestFile(icons_.path() / "WayfernMenuBarIcon.svg", "<svg/>");
    foundation::testing::writeTestFile(icons_.path() / "corvy.svg", "<svg/>");
  }
  ~MenuBarControllerIconTest() override { g_object_unref(application_); }

  platform::testing::PrivateSessionBus sessionBus_;
  platform::testing::TestWatcher watcher_{sessionBus_};
  GDBusConnection* application_ = sessionBus_.connect();
  platform::testing::StatusNotifierTestHost host_{sessionBus_};
  foundation::testing::TemporaryDirectory icons_;
};

TEST_F(MenuBarControllerIconTest, TheItemShowsTheMascotExactlyWhileItsFigureIsNotOnScreenWhateverThePermissions) {
  using Visibility = MascotConditionalVisibility;
  using Authorization = SystemPermissionAuthorization;
  const MenuBarStatusItemIconInputs::MascotCoordinator corvy{Visibility::visible, MascotAppearanceID::make("corvy").value()};
  struct Case {
    const char* name;
    std::optional<Visibility> mascot;  // absent: no mascot presentation, as in this build
    bool preferenceVisible;
    std::optional<SystemPermissionSnapshot> permissions;
    const char* icon;
  };
  const SystemPermissionSnapshot nothing{Authorization::notGranted, Authorization::notGranted};
  const SystemPermissionSnapshot both{Authorization::granted, Authorization::granted};
  const SystemPermissionSnapshot accessibilityOnly{Authorization::granted, Authorization::notGranted};
  const Case cases[] = {
      {"no mascot presentation, nothing granted", std::nullopt, true, nothing, "WayfernMenuBarIcon"},
      {"no mascot presentation, Accessibility only", std::nullopt, true, accessibilityOnly, "WayfernMenuBarIcon"},
      {"no mascot presentation, both granted", std::nullopt, false, both, "WayfernMenuBarIcon"},
      {"no permission state yet", std::nullopt, true, std::nullopt, "WayfernMenuBarIcon"},
      {"figure on screen", Visibility::visible, true, both, "WayfernMenuBarIcon"},
      {"figure hidden in a full-screen window", Visibility::hiddenFullscreen, true, nothing, "corvy"},
      {"figure hidden by the preference", Visibility::visible, false, both, "corvy"},
  };
  MenuBarStatusItemIconInputs inputs;
  WayfernMenuBarController controller(WayfernMenuBarPresentationActions{},
                                      WayfernMenuBarController::Sources{.newTask = {},
                                                                        .quit = {},
                                                                        .launchState = {},
                                                                        .startRuntimeIfIdle = {},
                                                                        .recent = nullptr,
                                                                        .selectRecentThread = {},
                                                                        .iconInputs = [&] { return inputs; }},
                                      icons_.path());
  ASSERT_TRUE(controller.start(application_));
  const auto name = watcher_.registered().at(0);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    inputs = {.mascot = std::nullopt, .mascotPreferenceVisible = testCase.preferenceVisible,
              .permissions = testCase.permissions};
    if (testCase.mascot) inputs.mascot = {{*testCase.mascot, corvy.selectedAppearance}};
    controller.refreshStatusItemIcon();
    EXPECT_EQ(host_.property(name, "org.kde.StatusNotifierItem", "IconName"), testCase.icon);
  }
  controller.stop();
}

}  // namespace
}  // namespace wayfern
