// End to end on a display of the test's own (Xvfb + openbox): the resolver over the real on-screen order
// and the real screens, for windows of the desktop target program and of a Debian editor.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/computer_use/real_applications/testing/document_editor.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_resolver.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/testing/x11_window_order_desktop.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {
namespace companion_activation_display_resolver_x11_tests {

using platform::testing::DesktopTargetProgram;
using Reading = CompanionApplicationActivationDisplayReading;
using Reason = CompanionApplicationActivationDisplayUnavailableReason;

// The reading without its evidence, which names the order snapshot of the moment.
std::optional<std::variant<std::uint32_t, Reason>> answerOf(
    const CompanionApplicationActivationDisplayResolution& answer) {
  if (!answer) return std::nullopt;
  if (const auto* available = std::get_if<Reading::available>(&answer->value)) return available->displayID;
  return std::get<Reading::unavailable>(answer->value).reason;
}

class CompanionApplicationActivationDisplayResolverX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start());
    auto topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop_.desktop);
    auto screens = topology->currentTopology();
    ASSERT_TRUE(screens && screens->displays.size() == 1);
    displayID_ = screens->displays.front().displayID;
    resolver_.emplace(desktop_.query, topology, static_cast<int>(platform::kNormalWindowLevel));
  }
  void TearDown() override { desktop_.reportFailure(); }

  // True once the resolver answers `expected` for the window (or, without one, the process): the window
  // manager maps and unmaps windows in its own time.
  bool answersEventually(const WindowIdentity* window, std::int32_t processID,
                         std::variant<std::uint32_t, Reason> expected) {
    return desktop_.posted.runUntil([&] {
      auto reading = foundation::testing::futureOfAwaitable(
          desktop_.io.get_executor(),
          window ? resolver_->resolveWindowDisplay(*window) : resolver_->resolveProcessDisplay(processID));
      const auto answer = foundation::testing::waitOnIoContext(desktop_.io, std::move(reading),
                                                               std::chrono::seconds(10), "the resolver");
      return answerOf(answer) == expected;
    });
  }

  testing::X11WindowOrderDesktop desktop_;
  std::optional<CompanionApplicationActivationDisplayResolver> resolver_;
  std::uint32_t displayID_ = 0;
};

TEST_F(CompanionApplicationActivationDisplayResolverX11Test,
       AMinimizedWindowIsNotEligibleAndTheProcessFallsBackToItsOther) {
  auto target = DesktopTargetProgram::start(*desktop_.session);
  ASSERT_TRUE(target) << target.error();
  const auto processID = static_cast<std::int32_t>((*target)->processID());
  const auto first = (*target)->openWindow("one", "One");
  ASSERT_TRUE(first) << first.error();
  const WindowIdentity firstIdentity{*first, processID};
  ASSERT_TRUE(answersEventually(&firstIdentity, processID, displayID_));
  ASSERT_TRUE(answersEventually(nullptr, processID, displayID_));

  const auto second = (*target)->openWindow("two", "Two");
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE((*target)->expectOk("minimize one"));
  EXPECT_TRUE(answersEventually(&firstIdentity, processID, Reason(Reason::windowNotEligible{firstIdentity})));
  EXPECT_TRUE(answersEventually(nullptr, processID, displayID_)) << "the process still shows its second window";

  ASSERT_TRUE((*target)->expectOk("minimize two"));
  EXPECT_TRUE(answersEventually(nullptr, processID, Reason(Reason::noEligibleWindow{processID})));
}

TEST_F(CompanionApplicationActivationDisplayResolverX11Test, ADebianEditorsWindowIsOnTheScreen) {
  auto editor = testing::startDocumentEditor(*desktop_.session);
  ASSERT_TRUE(editor) << editor.error();
  const auto processID = static_cast<std::int32_t>(editor->processID());
  EXPECT_TRUE(answersEventually(nullptr, processID, displayID_));
}

}  // namespace companion_activation_display_resolver_x11_tests
}  // namespace wayfern
