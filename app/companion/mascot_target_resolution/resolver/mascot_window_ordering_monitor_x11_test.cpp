// End to end on a display of the test's own (Xvfb + openbox): the monitor reads the real window order
// of the desktop target program's window and of a Debian program's (zenity), through the real order
// query, at its real cadence.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/on_screen_order/testing/x11_window_order_desktop.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using std::chrono_literals::operator""ms;
using platform::testing::DesktopTargetProgram;

class MascotWindowOrderingMonitorX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start());
    evaluation_ = std::make_unique<MascotTargetEvaluation>(host_, queries_, *desktop_.query);
    monitor_ = std::make_unique<MascotWindowOrderingMonitor>(desktop_.io.get_executor(), desktop_.clock, host_, queries_,
                                                             *evaluation_, *desktop_.query);
    host_.attach(queries_);
  }
  void TearDown() override {
    monitor_.reset();
    desktop_.io.poll();
    desktop_.reportFailure();
  }

  // Runs the monitor and the desktop's posted work until `done` holds; false after `timeout`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return desktop_.posted.runUntil(
        [&] {
          desktop_.io.poll();
          return done();
        },
        timeout, 10ms);
  }
  std::vector<testing::AppliedDecision> appliedSince(std::size_t mark) const {
    return {host_.applied.begin() + static_cast<std::ptrdiff_t>(mark), host_.applied.end()};
  }
  // The window the process shows in front of its others, once it is on screen.
  std::optional<WindowIdentity> frontWindowOf(std::int32_t processID) {
    std::optional<WindowIdentity> found;
    runUntil(
        [&] {
          const auto order = desktop_.freshOrder();
          if (!order) return false;
          for (const auto& candidate : order->candidates) {
            if (candidate.identity.processID == processID && candidate.isOnScreen &&
                candidate.frame.rect.width >= testing::RecordingResolverHost::kMinimumTargetWidth) {
              found = candidate.identity;
              return true;
            }
          }
          return false;
        },
        std::chrono::seconds(30));
    return found;
  }

  testing::X11WindowOrderDesktop desktop_;
  testing::RecordingResolverHost host_{desktop_.clock};
  MascotWindowOrderingQueries queries_{host_};
  std::unique_ptr<MascotTargetEvaluation> evaluation_;
  std::unique_ptr<MascotWindowOrderingMonitor> monitor_;
};

TEST_F(MascotWindowOrderingMonitorX11Test, AnotherApplicationsWindowOpeningInFrontIsAdoptedOnceAndAStillDesktopPublishesNothing) {
  auto target = DesktopTargetProgram::start(*desktop_.session);
  ASSERT_TRUE(target) << target.error();
  const auto targetWindow = (*target)->openWindow("editor", "Editor");
  ASSERT_TRUE(targetWindow) << targetWindow.error();
  const auto targetIdentity = frontWindowOf((*target)->processID());
  ASSERT_TRUE(targetIdentity);
  ASSERT_EQ(targetIdentity->windowID, *targetWindow);
  host_.activate((*target)->processID());
  host_.beginSelection(MascotTargetEvaluationTrigger::frontmostApplicationChanged, (*target)->processID(),
                       *targetIdentity);

  ASSERT_TRUE(monitor_->start());
  ASSERT_TRUE(runUntil([&] { return !host_.applied.empty(); }, kWaitLimit));
  ASSERT_EQ(host_.applied.size(), 1u);
  EXPECT_EQ(host_.applied[0].way, testing::AppliedDecision::Way::workspace);

  // Nothing moves: a second of ticks publishes nothing.
  auto published = host_.events.size();
  runUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(host_.events.size(), published);
  EXPECT_EQ(host_.applied.size(), 1u);

  // A dialog of another program opens in front of the editor, without the resolver hearing of it.
  auto dialog = platform::testing::RealApplication::start(
      *desktop_.session, "/usr/bin/zenity", {"--info", "--width=600", "--text=Another application's window"});
  ASSERT_TRUE(dialog) << dialog.error();
  ASSERT_TRUE(runUntil([&] { return host_.applied.size() == 2; }, std::chrono::seconds(30)))
      << "the monitor never adopted the dialog";
  const auto adopted = appliedSince(1);
  EXPECT_EQ(adopted[0].way, testing::AppliedDecision::Way::adopted);
  EXPECT_EQ(adopted[0].request, MascotTargetEvaluationRequest(MascotTargetEvaluationRequest::trigger{
                                    MascotTargetEvaluationTrigger::windowOrderingChanged}));
  const auto* confirmed = std::get_if<MascotWindowEligibilityDecisionSignature::confirmed>(&adopted[0].signature.value);
  ASSERT_NE(confirmed, nullptr);
  EXPECT_EQ(confirmed->identity.processID, (*dialog)->processID());
  EXPECT_EQ(host_.currentApplication()->processID, (*dialog)->processID());

  published = host_.events.size();
  runUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(host_.events.size(), published);
  EXPECT_EQ(host_.applied.size(), 2u);
  EXPECT_TRUE(host_.isRunning());
}

}  // namespace
}  // namespace wayfern
