// End to end on a desktop session of the test's own (Xvfb, openbox, session and accessibility buses)
// against the desktop target, through the AT-SPI client: what preparing a real application gives.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

ComputerToolCallScope desktopTestScope() { return ComputerToolCallScope::debug(); }

std::string evidenceText(const std::optional<foundation::Json>& evidence) {
  return evidence ? foundation::writeJson(*evidence).value_or("unwritable") : "none";
}

TEST(AccessibilityEnablementOnTheDesktop, ARealTargetOffersNoApplicationAttributeAndIsNeverWrittenTo) {
  auto session = platform::testing::DesktopSession::start();
  ASSERT_TRUE(session) << session.error();
  platform::testing::PostedWork posted;
  auto desktop = platform::X11Desktop::open({(*session)->displayName(), 2s, posted.poster(), {}, {"", "", std::nullopt}});
  ASSERT_TRUE(desktop) << desktop.error().describe();
  auto client = platform::AtspiAccessibilityClient::open(
      {(*session)->sessionBusAddress(), (*session)->displayName(), posted.poster(), desktop->get(), desktop->get(), 5s});
  ASSERT_TRUE(client) << client.error();
  ASSERT_TRUE((*client)->isProcessTrusted()) << (*client)->busFailure();
  auto target = platform::testing::DesktopTargetProgram::start(**session);
  ASSERT_TRUE(target) << target.error();
  const auto window = (*target)->openWindow("main", "Target main");
  ASSERT_TRUE(window) << window.error();
  const auto identity = platform::readProcessInstanceIdentity((*target)->processID());
  ASSERT_TRUE(identity) << identity.error().describe();

  // The target joins the accessibility bus a moment after its window shows.
  ASSERT_TRUE(posted.runUntil([&] {
    const auto application = (*client)->applicationElement(identity->processID);
    return (*client)->copyAttributeValue(application, "AXWindows").has_value();
  })) << "the target never showed on the accessibility bus";

  boost::asio::io_context io;
  foundation::SystemClock clock;
  foundation::BlockingExecutor blocking(1);
  AccessibilityWebReadiness webReadiness(**client, **desktop, clock, blocking);
  AccessibilityEnablement enablement(**client, **desktop, webReadiness, blocking);
  const auto prepare = [&](std::optional<std::uint32_t> windowID) {
    auto preparation =
        boost::asio::co_spawn(io, enablement.prepare(*identity, desktopTestScope(), windowID), boost::asio::use_future);
    io.restart();
    io.run_for(10s);
    if (preparation.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << "the preparation did not end within 10 s";
      return std::optional<foundation::Json>{};
    }
    return preparation.get();
  };
  // The toolkit switches its accessibility on by itself; there is no per-application attribute to set.
  const auto expected = foundation::Json(
      foundation::JsonObject{{"status", "initialValueUnavailable"}, {"attribute", "AXEnhancedUserInterface"}});
  EXPECT_EQ(evidenceText(prepare(*window)), evidenceText(expected));
  // Nothing was recorded, so the next preparation asks the target again and gets the same answer.
  EXPECT_EQ(evidenceText(prepare(std::nullopt)), evidenceText(expected));
  EXPECT_TRUE(enablement.isIdle());
  enablement.releaseScopes([](const ComputerToolCallScope& scope) { return scope.isDebug(); });
  enablement.restoreAll();
  EXPECT_TRUE(enablement.isIdle());
}

}  // namespace
}  // namespace wayfern
