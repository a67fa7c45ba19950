// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the desktop target
// program's menu, opened from its menu button, is seen by menu protection over AT-SPI, which
// on X11 can create no tap and says so.
#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/input/menu_protection/menu_protection.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using AtspiMenuProtectionTest = AtspiReaderFixture;

TEST_F(AtspiMenuProtectionTest, EveryOpeningOfTheMenuIsCountedAndProtectionIsUnavailable) {
  foundation::BlockingExecutor blocking{1};
  MacOSComputerX11MenuEventTapSource taps;
  MacOSComputerMenuProtection protection({*client_, taps, *desktop_},
                                         [&blocking](std::function<void()> job) { blocking.post(std::move(job)); });
  const auto scope = ComputerToolCallScope::debug();
  const auto identity = platform::readProcessInstanceIdentity(target_->processID());
  ASSERT_TRUE(identity);
  EXPECT_EQ(protection.warning(*identity, scope), std::nullopt);
  EXPECT_EQ(protection.observationCounts(identity->processID, scope), std::nullopt);

  const auto counts = [&] {
    const auto read = protection.observationCounts(identity->processID, scope);
    return read ? foundation::writeJson(*read).value_or("?") : std::string("none");
  };
  const auto button = find("AXButton", std::nullopt, "Menu");
  ASSERT_TRUE(button);
  click(*button);
  ASSERT_TRUE(posted_.runUntil([&] { return counts() != "none"; })) << "the menu's opening was never seen";
  EXPECT_EQ(counts(), R"({"activeTapCount":0,"closedCount":0,"openedCount":1,"suppressedCount":0})");
  EXPECT_EQ(protection.warning(*identity, scope), "menuProtectionUnavailable: symbolUnavailable");

  // GTK 4.8 announces no closing of a popover menu (its button's "expanded" state never reads false over
  // AT-SPI); the next opening releases what the first one held.
  const auto xdotool = [&](std::vector<std::string> arguments) {
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/xdotool"), std::move(arguments),
                                             session_->clientEnvironment());
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->waitForExit(kWaitLimit).value_or(std::nullopt));
  };
  xdotool({"key", "Escape"});
  xdotool({"click", "1"});
  ASSERT_TRUE(posted_.runUntil([&] { return counts().find(R"("openedCount":2)") != std::string::npos; }))
      << "the second opening was never seen: " << counts();
  protection.stopObserving(scope);
  EXPECT_EQ(protection.observationCounts(identity->processID, scope), std::nullopt);
}

}  // namespace
}  // namespace wayfern
