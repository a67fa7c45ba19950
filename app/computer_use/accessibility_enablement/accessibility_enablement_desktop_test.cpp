// End to end on a desktop session of the test's own (Xvfb, openbox, session and accessibility buses)
// against the desktop target, through the AT-SPI client: what preparing a real application gives.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <filesystem>

#include "app/computer_use/accessibility_enablement/accessibility_enablement.hpp"
#include "app/computer_use/accessibility_enablement/desktop_compatibility_preferences.hpp"
#include "app/computer_use/accessibility_enablement/testing/evidence_text.hpp"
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

using testing::evidenceText;

class AccessibilityEnablementOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop =
        platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto target = platform::testing::DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    const auto window = target_->openWindow("main", "Target main");
    ASSERT_TRUE(window) << window.error();
    window_ = *window;
    const auto identity = platform::readProcessInstanceIdentity(target_->processID());
    ASSERT_TRUE(identity) << identity.error().describe();
    identity_ = *identity;
    runningApplications_ = std::make_unique<DesktopRunningApplications>(*desktop_);
    focusController_ = std::make_unique<MacOSComputerWindowActivationFocusController>(*desktop_, blocking_);
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The client over the accessibility bus the session bus at `sessionBusAddress` names.
  std::unique_ptr<platform::AtspiAccessibilityClient> openClient(const std::string& sessionBusAddress) {
    auto client = platform::AtspiAccessibilityClient::open(
        {sessionBusAddress, session_->displayName(), posted_.poster(), desktop_.get(), desktop_.get(), 5s});
    EXPECT_TRUE(client) << client.error();
    return client ? std::move(*client) : nullptr;
  }

  std::optional<foundation::Json> prepare(AccessibilityEnablement& enablement, std::optional<std::uint32_t> windowID) {
    auto preparation = boost::asio::co_spawn(
        io_, enablement.prepare(identity_, ComputerToolCallScope::debug(), windowID), boost::asio::use_future);
    io_.restart();
    io_.run_for(10s);
    if (preparation.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << "the preparation did not end within 10 s";
      return std::nullopt;
    }
    return preparation.get();
  }

  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::uint32_t window_ = 0;
  platform::ProcessInstanceIdentity identity_;
  boost::asio::io_context io_;
  // The production collaborators of the per-application steps on this desktop.
  ApplicationCompatibilityServices compatibility() {
    return {*runningApplications_, assertion_, *focusController_, *desktop_, clock_};
  }

  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{1};
  DesktopCompatibilityPreferences preferences_;
  std::shared_ptr<MacOSComputerCompatibilityAssertion> assertion_ =
      std::make_shared<MacOSComputerCompatibilityAssertion>(preferences_, clock_);
  std::unique_ptr<DesktopRunningApplications> runningApplications_;
  std::unique_ptr<MacOSComputerWindowActivationFocusController> focusController_;
};

TEST_F(AccessibilityEnablementOnTheDesktop, ARealTargetOffersNoApplicationAttributeAndIsNeverWrittenTo) {
  const auto client = openClient(session_->sessionBusAddress());
  ASSERT_TRUE(client && client->isProcessTrusted()) << (client ? client->busFailure() : "");
  // The target joins the accessibility bus a moment after its window shows.
  ASSERT_TRUE(posted_.runUntil([&] {
    return client->copyAttributeValue(client->applicationElement(identity_.processID), "AXWindows").has_value();
  })) << "the target never showed on the accessibility bus";

  AccessibilityWebReadiness webReadiness(*client, *desktop_, clock_, blocking_);
  AccessibilityEnablement enablement(*client, *desktop_, webReadiness, blocking_, compatibility());
  // The toolkit switches its accessibility on by itself; there is no per-application attribute to set,
  // and its window is no web content, so the window-bound call does not wait either.
  const auto expected = foundation::Json(
      foundation::JsonObject{{"status", "initialValueUnavailable"}, {"attribute", "AXEnhancedUserInterface"}});
  EXPECT_EQ(evidenceText(prepare(enablement, window_)), evidenceText(expected));
  // Nothing was recorded, so the next preparation asks the target again and gets the same answer.
  EXPECT_EQ(evidenceText(prepare(enablement, std::nullopt)), evidenceText(expected));
  EXPECT_TRUE(enablement.isIdle());
  enablement.releaseScopes([](const ComputerToolCallScope& scope) { return scope.isDebug(); });
  enablement.restoreAll();
  EXPECT_TRUE(enablement.isIdle());
}

TEST_F(AccessibilityEnablementOnTheDesktop, TheTargetIsNamedAsTheListingsNameIt) {
  // The target names no desktop entry: the listings name it by its executable, and so must the
  // compatibility tables.
  const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(identity_.processID) + "/exe");
  const auto running = runningApplications_->runningApplication(identity_.processID);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->bundleIdentifier, executable.filename().string());
}

TEST_F(AccessibilityEnablementOnTheDesktop, WithoutAnAccessibilityBusNothingIsPrepared) {
  const auto client = openClient("unix:path=" + ::testing::TempDir() + "no-such-bus");
  ASSERT_TRUE(client);
  ASSERT_FALSE(client->isProcessTrusted());
  AccessibilityWebReadiness webReadiness(*client, *desktop_, clock_, blocking_);
  AccessibilityEnablement enablement(*client, *desktop_, webReadiness, blocking_, compatibility());
  EXPECT_EQ(evidenceText(prepare(enablement, window_)), "none");
  EXPECT_TRUE(enablement.isIdle());
}

}  // namespace
}  // namespace wayfern
