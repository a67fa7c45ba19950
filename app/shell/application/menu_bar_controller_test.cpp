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

}  // namespace
}  // namespace wayfern
