// End to end on a display of the test's own (Xvfb + openbox): the monitor reads the real window order
// of the desktop target program's window and of a Debian program's (zenity), through the real order
// query, at its real cadence.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_evaluation_test_host.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_window_ordering_monitor_queries.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/accessibility/atspi/testing/real_application.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using std::chrono_literals::operator""ms;
using platform::testing::DesktopSession;
using platform::testing::DesktopTargetProgram;

class MascotWindowOrderingMonitorX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open(testing::x11DesktopOptionsFor(*session_, posted_.poster()));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    query_ = std::make_unique<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(pool_)(), desktop_,
                                                  clock_);
    evaluation_ = std::make_unique<MascotTargetEvaluation>(host_, queries_, *query_);
    monitor_ = std::make_unique<MascotWindowOrderingMonitor>(io_.get_executor(), clock_, host_, queries_,
                                                             *evaluation_, *query_);
    host_.attach(queries_);
  }
  void TearDown() override {
    monitor_.reset();
    io_.poll();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // Runs the monitor and the desktop's posted work until `done` holds; false after `timeout`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return posted_.runUntil(
        [&] {
          io_.poll();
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
          auto reading = foundation::testing::futureOfAwaitable(io_.get_executor(), query_->queryOnScreenOrder({}, true));
          const auto order = foundation::testing::waitOnIoContext(io_, std::move(reading), std::chrono::seconds(10),
                                                                  "the on-screen order");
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

  boost::asio::io_context io_;
  foundation::test_support::PollGuard pollGuard_{io_.get_executor()};
  foundation::SystemClock clock_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  foundation::BlockingExecutor pool_;
  std::unique_ptr<CGWindowOrderQuery> query_;
  testing::RecordingResolverHost host_{clock_};
  MascotWindowOrderingQueries queries_{host_};
  std::unique_ptr<MascotTargetEvaluation> evaluation_;
  std::unique_ptr<MascotWindowOrderingMonitor> monitor_;
};

TEST_F(MascotWindowOrderingMonitorX11Test, AnotherApplicationsWindowOpeningInFrontIsAdoptedOnceAndAStillDesktopPublishesNothing) {
  auto target = DesktopTargetProgram::start(*session_);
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
  ASSERT_TRUE(runUntil([&] { return !host_.applied.empty(); }, std::chrono::seconds(5)));
  ASSERT_EQ(host_.applied.size(), 1u);
  EXPECT_EQ(host_.applied[0].way, testing::AppliedDecision::Way::workspace);

  // Nothing moves: a second of ticks publishes nothing.
  auto published = host_.events.size();
  runUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(host_.events.size(), published);
  EXPECT_EQ(host_.applied.size(), 1u);

  // A dialog of another program opens in front of the editor, without the resolver hearing of it.
  auto dialog = platform::testing::RealApplication::start(
      *session_, "/usr/bin/zenity", {"--info", "--width=600", "--text=Another application's window"});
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
