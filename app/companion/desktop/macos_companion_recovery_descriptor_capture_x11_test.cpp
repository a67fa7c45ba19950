// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): descriptors of
// the desktop target's windows and of a Debian application's, captured through the AT-SPI client on
// the blocking pool while the test's main context keeps turning.
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <limits>

#include "app/computer_use/real_applications/testing/document_editor.hpp"
#include "app/companion/desktop/testing/fixed_running_applications.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::companion_recovery_descriptor_capture_x11_tests {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using platform::testing::DesktopSession;
using platform::testing::DesktopTargetProgram;
using RecoveryEvidence = MacOSCompanionRecoveryEvidence;
using Failure = MacOSCompanionRecoveryDescriptorProviderFailure;

const std::string kTargetBundle = "stand-in-desktop-target";

class MacOSCompanionRecoveryDescriptorCaptureX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({session_->displayName(), 2s, post(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    ASSERT_TRUE(client_->isProcessTrusted()) << client_->busFailure();
    capturer_.emplace(*client_, applications_, *pool_);
    auto target = DesktopTargetProgram::start(*session_);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
    applications_.set(target_->processID(), {kTargetBundle, "Desktop target"});
  }
  void TearDown() override {
    pool_.reset();
    client_.reset();
    target_.reset();
    application_.reset();
    desktop_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }
  // Runs the main context, where blocking is refused as on the GTK main thread, until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io_.restart();
      foundation::ScopedDisallowBlocking mainContext(foundation::kGtkMainThread);
      io_.run_for(10ms);
    }
    return true;
  }
  MacOSCompanionRecoveryDescriptorCaptureResult capture(WindowIdentity identity) {
    auto captured = foundation::testing::futureOfAwaitable(io_.get_executor(), capturer_->captureDescriptor(identity));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(captured); }));
    return captured.get();
  }
  // Captures until `accepted` holds: a window reaches the accessibility tree, and a new title the
  // tree, a little after the window server has them.
  MacOSCompanionRecoveryDescriptorCaptureResult captureUntil(
      WindowIdentity identity, const std::function<bool(const MacOSCompanionRecoveryDescriptorCaptureResult&)>& accepted) {
    auto captured = capture(identity);
    for (int attempt = 0; attempt < 100 && !accepted(captured); ++attempt) {
      runUntil([] { return false; }, 50ms);
      captured = capture(identity);
    }
    return captured;
  }
  WindowIdentity openTargetWindow(const std::string& name, const std::string& title) {
    const auto window = target_->openWindow(name, title);
    EXPECT_TRUE(window) << window.error();
    return {window.value_or(0), static_cast<std::int32_t>(target_->processID())};
  }
  static bool digestIs(const MacOSCompanionRecoveryDescriptorCaptureResult& captured, const std::string& title) {
    return captured && captured->descriptor.titleDigest() &&
           captured->descriptor.titleDigest()->hexadecimalSHA256() == foundation::sha256Hex(title);
  }

  boost::asio::io_context io_;
  std::optional<foundation::BlockingExecutor> pool_{std::in_place, 2};
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  testing::FixedRunningApplications applications_;
  std::optional<MacOSCompanionRecoveryDescriptorCapturer> capturer_;
  std::unique_ptr<DesktopTargetProgram> target_;
  std::optional<platform::ChildProcess> application_;
};

TEST_F(MacOSCompanionRecoveryDescriptorCaptureX11Test, TheDigestIsOfTheTitleTheWindowSetAndFollowsARetitle) {
  const auto identity = openTargetWindow("main", "Quarterly report");
  const auto first = captureUntil(identity, [](const auto& captured) { return digestIs(captured, "Quarterly report"); });
  ASSERT_TRUE(first) << first.error().value.index();
  EXPECT_EQ(first->evidence, RecoveryEvidence(RecoveryEvidence::complete{}));
  EXPECT_TRUE(digestIs(first, "Quarterly report"));
  EXPECT_EQ(first->descriptor.bundleIdentifier(), kTargetBundle);
  EXPECT_EQ(first->descriptor.accessibilityRole(), "AXWindow");
  EXPECT_EQ(first->descriptor.accessibilitySubrole(), "AXStandardWindow");
  EXPECT_EQ(first->applicationDisplayName, "Desktop target");
  // The same window read again: the same descriptor.
  EXPECT_EQ(capture(identity), first);

  ASSERT_TRUE(target_->expectOk("title main Annual report"));
  const auto retitled = captureUntil(identity, [](const auto& captured) { return digestIs(captured, "Annual report"); });
  ASSERT_TRUE(digestIs(retitled, "Annual report"));
  EXPECT_NE(retitled->descriptor.titleDigest(), first->descriptor.titleDigest());

  // A modal dialog of the window is a window of its own, with the dialog subrole.
  const auto dialog = target_->command("dialog main confirm");
  ASSERT_TRUE(dialog && dialog->starts_with("ok opened confirm ")) << dialog.value_or(dialog.error());
  const WindowIdentity dialogIdentity{static_cast<std::uint32_t>(std::stoul(dialog->substr(18))), identity.processID};
  const auto confirm = captureUntil(dialogIdentity, [](const auto& captured) { return digestIs(captured, "Confirm"); });
  ASSERT_TRUE(digestIs(confirm, "Confirm"));
  EXPECT_EQ(confirm->descriptor.accessibilityRole(), "AXWindow");
  EXPECT_EQ(confirm->descriptor.accessibilitySubrole(), "AXDialog");
}

// A window the window system types a utility window (a palette) is a floating window, and reads as a
// standard one again once it is an ordinary window.
TEST_F(MacOSCompanionRecoveryDescriptorCaptureX11Test, AUtilityWindowIsAFloatingWindow) {
  const auto identity = openTargetWindow("palette", "Tools");
  const auto setType = [&](const std::string& type) {
    auto xprop = platform::ChildProcess::spawn(
        platform::ExecutableFile("/usr/bin/xprop"),
        {"-id", std::to_string(identity.windowID), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set", "_NET_WM_WINDOW_TYPE", type},
        session_->clientEnvironment());
    ASSERT_TRUE(xprop) << xprop.error().describe();
    ASSERT_EQ(xprop->waitForExit(kWaitLimit).value_or(std::nullopt),
              (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  };
  const auto subroleIs = [](const std::string& subrole) {
    return [subrole](const MacOSCompanionRecoveryDescriptorCaptureResult& captured) {
      return captured && captured->descriptor.accessibilitySubrole() == subrole;
    };
  };
  ASSERT_TRUE(subroleIs("AXStandardWindow")(captureUntil(identity, subroleIs("AXStandardWindow"))));

  setType("_NET_WM_WINDOW_TYPE_UTILITY");
  const auto floating = captureUntil(identity, subroleIs("AXFloatingWindow"));
  ASSERT_TRUE(floating) << floating.error().value.index();
  EXPECT_EQ(floating->descriptor.accessibilitySubrole(), "AXFloatingWindow");
  EXPECT_EQ(floating->descriptor.accessibilityRole(), "AXWindow");
  EXPECT_TRUE(digestIs(floating, "Tools"));

  setType("_NET_WM_WINDOW_TYPE_NORMAL");
  EXPECT_TRUE(subroleIs("AXStandardWindow")(captureUntil(identity, subroleIs("AXStandardWindow"))));
}

TEST_F(MacOSCompanionRecoveryDescriptorCaptureX11Test, AStoppedTargetLeavesTheBundleIdentifierAloneWithinTheDeadline) {
  const auto identity = openTargetWindow("main", "Quarterly report");
  ASSERT_TRUE(digestIs(captureUntil(identity, [](const auto& captured) { return digestIs(captured, "Quarterly report"); }),
                       "Quarterly report"));

  ASSERT_EQ(::kill(target_->processID(), SIGSTOP), 0);
  // The main context turns every 10 ms while the capture waits on the pool.
  foundation::testing::IoContextTurnCounter turns(io_);
  const auto started = std::chrono::steady_clock::now();
  const auto stopped = capture(identity);
  const auto took = std::chrono::steady_clock::now() - started;
  turns.stop();
  ::kill(target_->processID(), SIGCONT);

  ASSERT_TRUE(stopped) << stopped.error().value.index();
  EXPECT_EQ(stopped->descriptor, ThreadWindowRecoveryDescriptor::make(kTargetBundle).value());
  const auto* unavailable = std::get_if<RecoveryEvidence::unavailable>(&stopped->evidence.value);
  ASSERT_NE(unavailable, nullptr) << "evidence case " << stopped->evidence.value.index();
  const auto* accessibility = std::get_if<Failure::accessibility>(&unavailable->failure.value);
  ASSERT_NE(accessibility, nullptr) << "failure case " << unavailable->failure.value.index();
  const auto* read = std::get_if<AccessibilityObservationFailure::attributeRead>(&accessibility->failure.value);
  ASSERT_NE(read, nullptr) << "accessibility failure case " << accessibility->failure.value.index();
  EXPECT_EQ(read->code, AccessibilityFailureCode::Case::cannotComplete);
  EXPECT_GE(took, kRecoveryDescriptorReadDeadline - 50ms);
  EXPECT_LT(took, kRecoveryDescriptorReadDeadline + 700ms);
  const auto expectedTurns = std::chrono::duration_cast<std::chrono::milliseconds>(took).count() / 10;
  EXPECT_GE(turns.turns(), static_cast<std::size_t>(expectedTurns / 2)) << "the main context waited for the capture";
}

// A Debian application's own window: its digest is of the title the window server has for it
// (_NET_WM_NAME), the same on every capture.
TEST_F(MacOSCompanionRecoveryDescriptorCaptureX11Test, ADebianApplicationsWindowDigestsItsWindowServerTitle) {
  auto child = testing::startDocumentEditor(*session_);
  ASSERT_TRUE(child) << child.error();
  application_.emplace(std::move(*child));
  const auto processID = static_cast<std::int32_t>(application_->processID());
  applications_.set(processID, {"org.xfce.mousepad", "Mousepad"});

  // Its titled window, as the window server lists it.
  WindowIdentity identity{0, processID};
  std::string title;
  ASSERT_TRUE(runUntil(
      [&] {
        const auto list = desktop_->copyWindowListDescriptions(true);
        const auto* records = list ? list->arrayValue() : nullptr;
        for (const auto& record : records ? *records : platform::RecordValue::Array{}) {
          const auto owner = platform::exactIntegerWithin(record.find(platform::window_record_key::ownerPID), 1,
                                                          std::numeric_limits<std::int32_t>::max());
          const auto* name = record.find(platform::window_record_key::name);
          const auto* text = name ? name->textValue() : nullptr;
          if (owner != processID || text == nullptr || text->find("notes") == std::string::npos) continue;
          identity.windowID = static_cast<std::uint32_t>(platform::exactIntegerWithin(
                                                              record.find(platform::window_record_key::windowNumber), 1,
                                                              std::numeric_limits<std::uint32_t>::max())
                                                              .value_or(0));
          title = *text;
          return identity.windowID != 0;
        }
        return false;
      },
      30s))
      << "mousepad showed no window for its document";

  const auto captured = captureUntil(identity, [&](const auto& result) { return digestIs(result, title); });
  ASSERT_TRUE(digestIs(captured, title)) << "title \"" << title << "\"";
  EXPECT_EQ(captured->evidence, RecoveryEvidence(RecoveryEvidence::complete{}));
  EXPECT_EQ(captured->descriptor.accessibilityRole(), "AXWindow");
  EXPECT_EQ(captured->descriptor.accessibilitySubrole(), "AXStandardWindow");
  EXPECT_EQ(capture(identity), captured);
}

}  // namespace
}  // namespace wayfern::companion_recovery_descriptor_capture_x11_tests
