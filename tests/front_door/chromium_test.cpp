// Debian's chromium opened as a person opens it, after accessibility is on (chromium looks at the
// accessibility bus only as it starts): its window is readable over AT-SPI, and the home window's Open
// puts the companion beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/front_door/testing/front_door_desktop.hpp"

namespace wayfern::front_door {
namespace {

class ChromiumThroughTheFrontDoor : public FrontDoorDesktop {
 protected:
  static void SetUpTestSuite() { startFrontDoor({}, kScreenWidth, 1000); }

  // chromium on a page of its own, with a fresh profile of the case's (as root it needs no sandbox), at
  // the screen's left with room for the companion at its right; the home window further right, its Open
  // in sight.
  std::unique_ptr<DebianApplication> startChromium() {
    const auto profile = app_->folder() / "chromium-profile";
    std::vector<std::string> arguments{"--user-data-dir=" + profile.string(), "--no-first-run",
                                       "--no-default-browser-check", "--password-store=basic",
                                       "--disable-background-networking"};
    if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
    arguments.emplace_back("data:text/html,<title>Shop</title><h1>Shop</h1>");
    auto chromium = startApplication("/usr/bin/chromium", arguments);
    if (!chromium) return nullptr;
    place(chromium->window(), 0, 40, 760, 900);
    place(app_->homeWindow(), kScreenWidth - 780, 40, 760, 875);
    return chromium;
  }

  static constexpr int kScreenWidth = 1600;
};

TEST_F(ChromiumThroughTheFrontDoor, StartedWithAccessibilityOnItIsReadableAndGetsTheCompanionBeside) {
  auto chromium = startChromium();
  ASSERT_TRUE(chromium);
  EXPECT_TRUE(wayfern::testing::pumpUntil(
      [&] { return !accessibleFacts(chromium->processID(), "frame", "Shop - Chromium").empty(); }, 30s))
      << "chromium's window is not on the accessibility bus";
  ASSERT_NO_FATAL_FAILURE(openTheCompanionBeside(chromium->window()));
  screenshot("chromium-companion-beside.png");
}

}  // namespace
}  // namespace wayfern::front_door
