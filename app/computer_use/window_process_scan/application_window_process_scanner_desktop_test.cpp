// On a desktop of the test's own (Xvfb + openbox): the owners of the desktop targets' windows as the X
// server stacks them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "app/computer_use/window_process_scan/application_window_process_scanner.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ApplicationWindowProcessScanOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop =
        platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  std::unique_ptr<platform::testing::DesktopTargetProgram> startTarget() {
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    EXPECT_TRUE(target) << target.error();
    return target ? std::move(*target) : nullptr;
  }

  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
};

TEST_F(ApplicationWindowProcessScanOnTheDesktop, ListsEachTargetOnceInStackingOrder) {
  const auto first = startTarget();
  const auto second = startTarget();
  ASSERT_TRUE(first && second);
  const auto firstMain = first->openWindow("main", "First main");
  ASSERT_TRUE(firstMain) << firstMain.error();
  const auto secondMain = second->openWindow("main", "Second main");
  ASSERT_TRUE(secondMain) << secondMain.error();
  // The stacking is the test's own: the window manager may keep a new window below the focused one.
  EXPECT_EQ(desktop_->activateWindow(*secondMain), 0);
  const auto firstOther = first->openWindow("other", "First other", true);
  ASSERT_TRUE(firstOther) << firstOther.error();
  EXPECT_EQ(desktop_->activateWindow(*firstOther), 0);

  const MacOSComputerApplicationWindowProcessScanner scanner(*desktop_);
  // The first target's newest window is frontmost, the second's window below it; this test owns none.
  // The window manager lists a window a little after it maps.
  const std::vector expected{first->processID(), second->processID()};
  std::expected<std::vector<std::int32_t>, ComputerListApplicationsFailure> owners;
  EXPECT_TRUE(posted_.runUntil([&] {
    owners = scanner.scan();
    return owners == expected;
  })) << (owners ? ::testing::PrintToString(*owners) : foundation::caseName(owners.error().kind));

}

}  // namespace
}  // namespace wayfern
