// Keeping a shown companion panel in place, on a desktop of its own (Xvfb, openbox, the accessibility
// bus) beside the desktop target program. With the X server's own window order: a Debian editor put
// over the target of an active application drops the panel to the normal level directly above the
// target, and taking the editor away lets it float again; a panel already in place is left alone; work
// done while the order is read makes re-assertion stop. With a simulated window server's order beside
// the real panel: the orders the X server cannot be made to give (a window staying between panel and
// target, a panel missing from the list, a covering window of no desktop).
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/companion/panels/companion_presenter/testing/presenter_test_companion.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/target_window_desktop_test.hpp"

namespace wayfern {

// Outcomes print by field, and a failed re-assertion as its case's position in CompanionPresentationFailure's
// list (and the window ordering's, for an ordering failure), not as the bytes of the value.
void PrintTo(const CompanionDesktopReassertionOutcome& outcome, std::ostream* out) {
  *out << "{applied " << outcome.applied << ", frameReapplied " << outcome.frameReapplied << ", levelChanged "
       << outcome.levelChanged << ", reordered " << outcome.reordered << "}";
}

void PrintTo(const std::expected<CompanionDesktopReassertionOutcome, CompanionPresentationFailure>& reasserted,
             std::ostream* out) {
  if (reasserted) return PrintTo(*reasserted, out);
  *out << "failure case " << reasserted.error().value.index();
  if (const auto* ordering = std::get_if<CompanionPresentationFailure::windowOrdering>(&reasserted.error().value)) {
    *out << " (window ordering case " << ordering->failure.value.index();
    if (const auto* mismatch = std::get_if<CompanionWindowOrderingFailure::postconditionMismatch>(&ordering->failure.value)) {
      *out << ": panel at " << mismatch->panelOrderIndex << ", target at " << mismatch->targetOrderIndex;
    }
    *out << ")";
  }
}

namespace companion_presenter_reassertion_tests {

using namespace std::chrono_literals;
using foundation::testing::kWaitLimit;
using testing::ScreenFrame;
using Failure = CompanionPresentationFailure;
using OrderingFailure = CompanionWindowOrderingFailure;
using Outcome = CompanionDesktopReassertionOutcome;
using State = CompanionTargetApplicationState;

constexpr int kPanelWidth = 430;
constexpr int kPanelHeight = 600;

// The window order as the presenter reads it, through a real query; the test can hold the next read
// until it lets it go, and change the world just before a fresh read (as a window server would show an
// order it was asked for).
class WatchedOrderReads final : public OnScreenWindowOrderingSource {
 public:
  WatchedOrderReads(boost::asio::any_io_executor executor, std::shared_ptr<OnScreenWindowOrderingSource> reads)
      : hold_(std::move(executor)), reads_(std::move(reads)) {}

  boost::asio::awaitable<std::expected<OnScreenWindowOrderSnapshot, OnScreenWindowOrderingFailure>> queryOnScreenOrder(
      std::chrono::nanoseconds maximumAge, bool requiresFreshQuery) override {
    ++(requiresFreshQuery ? freshReads : reusableReads);
    if (holdNext) {
      holdNext = false;
      held = true;
      hold_.expires_at(boost::asio::steady_timer::time_point::max());
      co_await hold_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
      held = false;
    }
    if (requiresFreshQuery && beforeFreshRead) beforeFreshRead();
    co_return co_await reads_->queryOnScreenOrder(maximumAge, requiresFreshQuery);
  }
  void release() { hold_.cancel(); }

  bool holdNext = false;
  bool held = false;
  int reusableReads = 0;
  int freshReads = 0;
  std::function<void()> beforeFreshRead;

 private:
  boost::asio::steady_timer hold_;
  std::shared_ptr<OnScreenWindowOrderingSource> reads_;
};

// Where the presenter reads the window order and the user's ordinary windows from.
enum class OrderWorld { xServer, simulated };

// Public: the cases' tables reach the fixture through a reference.
class CompanionPresenterReassertionTest : public testing::TargetWindowDesktopTest {
 public:
  void TearDown() override {
    presenter_.reset();
    reads_.reset();
    TargetWindowDesktopTest::TearDown();
  }

  void makePresenter(OrderWorld world = OrderWorld::xServer) {
    // The panel is placed from the target's frame, and an active target is not yet one on screen: a
    // loaded window manager may activate it before its frame is viewable.
    ASSERT_TRUE(testing::pumpUntil([&] { return server().frameOf(targetWindow_).has_value(); }))
        << "the target never came on screen";
    const auto processID = server().cardinals(targetWindow_, "_NET_WM_PID");
    ASSERT_EQ(processID.size(), 1u);
    companion_.emplace(targetWindow_, std::int32_t(processID[0]));
    std::shared_ptr<platform::WindowListQueries> list = applications_;
    std::shared_ptr<platform::ManagedSpaceWindowLists> ordinary = applications_;
    if (world == OrderWorld::simulated) {
      list = simulated_;
      ordinary = simulated_;
    }
    reads_ = std::make_shared<WatchedOrderReads>(
        io_.get_executor(),
        std::make_shared<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(pool_)(), list, clock_));
    presenter_ = std::make_unique<MacOSCompanionPresenter>(MacOSCompanionPresenterConfiguration{
        companion_->gate,
        {gtk_label_new("Companion"), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), nullptr},
        {nullptr, reads_, std::make_shared<SkyLightWindowManagedDisplaySource>(applications_),
         std::make_shared<ScreenDesktopTopologyProvider>(applications_), {}, nullptr, [this] { return screenHeight(); },
         &registry_, ordinary, {}}});
    presenter_->setInteractionHandler([](const CompanionPanelInteraction&) {});
  }

  ScreenFrame besideTarget(int shift = 0) {
    const ScreenFrame target = server().frameOf(targetWindow_).value_or(ScreenFrame{});
    return {target.x + target.width - 200 + shift, target.y, kPanelWidth, kPanelHeight};
  }
  CompanionSurfaceDirective directive(std::uint64_t sequence, const ScreenFrame& frame, bool visible = true) {
    return companion_->directive(sequence, globalFrameOf(frame), visible);
  }
  SurfaceCommandID command(std::uint64_t sequence) const { return companion_->command(sequence); }
  // Shown beside the target with the target's application in `state`.
  void showBesideTarget(State state) {
    ASSERT_NO_FATAL_FAILURE(makePresenter());
    ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
    ASSERT_TRUE(presenter_->updateTargetApplicationState(state));
  }

  using Reasserted = std::expected<Outcome, Failure>;
  std::future<Reasserted> startReassertion() {
    return foundation::testing::futureOfAwaitable(io_.get_executor(), presenter_->reassertDesktopPresentation());
  }
  // Runs the main context, the X11 desktop's posted work and GTK until `done`.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    return testing::pumpUntil(
        [&] {
          io_.restart();
          io_.poll();
          posted_.runQueued();
          return done();
        },
        limit);
  }
  Reasserted finish(std::future<Reasserted>& pending) {
    if (!runUntil([&] { return pending.wait_for(0s) == std::future_status::ready; })) {
      throw std::runtime_error("re-assertion never ended");
    }
    return pending.get();
  }
  Reasserted reassert() {
    auto pending = startReassertion();
    return finish(pending);
  }

  static constexpr std::uint32_t kOther = 0x5000001;
  // The simulated window server's order, front to back: the real panel (this process, unless left out),
  // another application's window (over the panel or elsewhere, on a desktop or an overlay of none), the
  // real target on desktop 1.
  void listInSimulatedOrder(bool panelListed, bool otherOverThePanel, bool otherOnADesktop) {
    const auto rect = [](const ScreenFrame& f) {
      return platform::DesktopRect{double(f.x), double(f.y), double(f.width), double(f.height)};
    };
    const ScreenFrame target = *server().frameOf(targetWindow_);
    const ScreenFrame panel = *server().frameOf(panelWindow());
    simulated_->addWindow({.windowID = targetWindow_, .ownerProcessID = companion_->context.resolvedIdentity.processID,
                           .bounds = rect(target), .spaces = {1}});
    if (panelListed) {
      simulated_->addWindow({.windowID = panelWindow(), .ownerProcessID = std::int32_t(::getpid()), .bounds = rect(panel),
                             .layer = platform::kPopUpMenuWindowLevel});
    }
    const ScreenFrame otherFrame =
        otherOverThePanel ? ScreenFrame{panel.x + panel.width - 60, panel.y + 50, 200, 200} : ScreenFrame{0, 900, 50, 50};
    simulated_->addWindow({.windowID = kOther, .ownerProcessID = 31337, .bounds = rect(otherFrame),
                           .spaces = otherOnADesktop ? std::vector<std::uint64_t>{1} : std::vector<std::uint64_t>{}});
    if (panelListed) simulated_->raiseWindow(panelWindow());
    // A window server that shows an order it was asked for: panel and target come to the front together.
    reads_->beforeFreshRead = [this] {
      simulated_->raiseWindow(targetWindow_);
      simulated_->raiseWindow(panelWindow());
    };
  }
  std::uint32_t panelWindow() const { return presenter_->ownedPanel()->window().windowID(); }
  bool directlyAboveTarget() {
    return server().stackingIndexOf(panelWindow()) == server().stackingIndexOf(targetWindow_) + 1;
  }
  std::int64_t panelLevel() const { return presenter_->ownedPanel()->window().read().level; }

  std::shared_ptr<platform::SimulatedDesktop> simulated_ = std::make_shared<platform::SimulatedDesktop>();
  boost::asio::io_context io_;
  foundation::test_support::PollGuard keepPolling_{io_.get_executor()};
  foundation::SystemClock clock_;
  foundation::BlockingExecutor pool_;
  OwnedWindowRegistry registry_;
  std::optional<testing::PresenterTestCompanion> companion_;
  std::shared_ptr<WatchedOrderReads> reads_;
  std::unique_ptr<MacOSCompanionPresenter> presenter_;
};

// The editor is active and on top when it opens; the presenter keeps being told the target's
// application is active, as the coordinator would while the person works in it.
TEST_F(CompanionPresenterReassertionTest, ADebianEditorOverTheActiveTargetDropsThePanelDirectlyAboveItUntilItGoes) {
  ASSERT_NO_FATAL_FAILURE(showBesideTarget(State::active));
  ASSERT_EQ(panelLevel(), platform::kFloatingWindowLevel);
  EXPECT_EQ(reassert(), (Outcome{.applied = true}));
  EXPECT_FALSE(presenter_->targetIsOccluded());
  EXPECT_EQ(reads_->freshReads, 0);

  std::optional<testing::DebianEditor> editor{std::in_place};
  ASSERT_NO_FATAL_FAILURE(editor->start(desktop_));
  const std::uint32_t editorWindow = editor->window();
  const ScreenFrame target = *server().frameOf(targetWindow_);
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/xdotool",
                                    {"windowmove", "--sync", std::to_string(editorWindow), std::to_string(target.x + 100),
                                     std::to_string(target.y + 60)}));
  ASSERT_TRUE(testing::pumpUntil([&] { return server().stackingIndexOf(editorWindow) > server().stackingIndexOf(targetWindow_); }));
  testing::pumpFor(200ms);

  EXPECT_EQ(reassert(), (Outcome{.applied = true, .levelChanged = true, .reordered = true}));
  EXPECT_TRUE(presenter_->targetIsOccluded());
  EXPECT_EQ(panelLevel(), platform::kNormalWindowLevel);
  EXPECT_TRUE(directlyAboveTarget());
  EXPECT_GT(server().stackingIndexOf(editorWindow), server().stackingIndexOf(panelWindow()));
  // Read afresh, again while a loaded desktop's list does not show the re-order yet.
  EXPECT_GE(reads_->freshReads, 1);
  testing::screenshot(*desktop_.session, "companion-under-an-editor.png", desktop_.session->directory());
  // Still covered: nothing to change.
  testing::pumpFor(150ms);
  EXPECT_EQ(reassert(), (Outcome{.applied = true}));

  editor.reset();
  ASSERT_TRUE(testing::pumpUntil([&] { return !server().frameOf(editorWindow); }));
  testing::pumpFor(200ms);
  EXPECT_EQ(reassert(), (Outcome{.applied = true, .levelChanged = true}));
  EXPECT_FALSE(presenter_->targetIsOccluded());
  EXPECT_EQ(panelLevel(), platform::kFloatingWindowLevel);
  EXPECT_TRUE(presenter_->ownedPanel()->window().read().isAboveManagedWindows);
  testing::screenshot(*desktop_.session, "companion-floating-again.png", desktop_.session->directory());
}

TEST_F(CompanionPresenterReassertionTest, APanelInPlaceStaysAndOneMovedAwayGetsItsDirectivesFrameBack) {
  // Inactive: the normal level, directly in front of the target already.
  ASSERT_NO_FATAL_FAILURE(showBesideTarget(State::inactive));
  ASSERT_TRUE(directlyAboveTarget());
  EXPECT_EQ(reassert(), (Outcome{.applied = true}));
  EXPECT_EQ(reads_->freshReads, 0);
  EXPECT_EQ(panelLevel(), platform::kNormalWindowLevel);

  // Moved behind the presenter's back: back at the directive's frame.
  const ScreenFrame frame = besideTarget();
  presenter_->ownedPanel()->setFrame(globalFrameOf({frame.x - 150, frame.y + 40, kPanelWidth, kPanelHeight}));
  ASSERT_EQ(server().frameOf(panelWindow())->x, frame.x - 150);
  EXPECT_EQ(reassert(), (Outcome{.applied = true, .frameReapplied = true}));
  EXPECT_EQ(server().frameOf(panelWindow()), frame);
  EXPECT_TRUE(directlyAboveTarget());
}

TEST_F(CompanionPresenterReassertionTest, WithoutAVisibleDesktopPanelNothingIsReadOrChanged) {
  struct Case {
    const char* name;
    std::function<void(CompanionPresenterReassertionTest&)> arrange;
  };
  const Case cases[] = {
      {"no panel yet", [](auto&) {}},
      {"a hidden directive",
       [](auto& t) {
         ASSERT_TRUE(t.presenter_->applyDirective(t.directive(1, t.besideTarget())));
         ASSERT_TRUE(t.presenter_->applyDirective(t.directive(2, t.besideTarget(), false)));
       }},
      {"a panel the system ordered out",
       [](auto& t) {
         ASSERT_TRUE(t.presenter_->applyDirective(t.directive(1, t.besideTarget())));
         t.presenter_->ownedPanel()->orderOut();
       }},
      {"a panel parked off the display",
       [](auto& t) { ASSERT_TRUE(t.presenter_->applyDirective(t.directive(1, {platform::testing::DesktopSessionOptions{}.width + 100, 200, kPanelWidth, kPanelHeight}))); }},
      {"a panel in full-screen tile mode",
       [](auto& t) {
         ASSERT_TRUE(t.presenter_->applyDirective(t.directive(1, t.besideTarget())));
         t.presenter_->ownedPanel()->enterFullscreenTileMode();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(makePresenter());
    ASSERT_NO_FATAL_FAILURE(c.arrange(*this));
    const bool wasVisible = presenter_->ownedPanel() != nullptr && presenter_->ownedPanel()->window().read().isVisible;
    EXPECT_EQ(reassert(), Outcome{});
    EXPECT_EQ(reads_->reusableReads + reads_->freshReads, 0);
    if (presenter_->ownedPanel() != nullptr) {
      EXPECT_EQ(presenter_->ownedPanel()->window().read().isVisible, wasVisible);
    }
  }
}

// While the order is read, other presenter work changes what re-assertion would act on: it ends
// without failure and without touching level or order.
TEST_F(CompanionPresenterReassertionTest, WorkDoneWhileTheOrderIsReadMakesItStop) {
  struct Case {
    const char* name;
    std::function<void(CompanionPresenterReassertionTest&)> meanwhile;
  };
  const Case cases[] = {
      {"a new directive", [](auto& t) { ASSERT_TRUE(t.presenter_->applyDirective(t.directive(2, t.besideTarget(-30)))); }},
      {"the target's application inactive",
       [](auto& t) { ASSERT_TRUE(t.presenter_->updateTargetApplicationState(State::inactive)); }},
      {"the panel hidden", [](auto& t) { ASSERT_TRUE(t.presenter_->applyDirective(t.directive(2, t.besideTarget(), false))); }},
      {"the panel dismissed", [](auto& t) { ASSERT_TRUE(t.presenter_->dismiss()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(showBesideTarget(State::active));
    reads_->holdNext = true;
    auto pending = startReassertion();
    ASSERT_TRUE(runUntil([&] { return reads_->held; }));
    ASSERT_NO_FATAL_FAILURE(c.meanwhile(*this));
    const std::optional<std::int64_t> levelMeanwhile =
        presenter_->ownedPanel() ? std::optional(panelLevel()) : std::nullopt;
    reads_->release();
    const auto reasserted = finish(pending);
    ASSERT_TRUE(reasserted) << "failed with case " << reasserted.error().value.index();
    EXPECT_FALSE(reasserted->applied);
    EXPECT_EQ(reads_->freshReads, 0);
    EXPECT_EQ(presenter_->ownedPanel() ? std::optional(panelLevel()) : std::nullopt, levelMeanwhile);
  }
}

TEST_F(CompanionPresenterReassertionTest, ThePresenterGoingWhileTheOrderIsReadEndsItQuietly) {
  ASSERT_NO_FATAL_FAILURE(showBesideTarget(State::active));
  reads_->holdNext = true;
  auto pending = startReassertion();
  ASSERT_TRUE(runUntil([&] { return reads_->held; }));
  presenter_.reset();
  reads_->release();
  const auto reasserted = finish(pending);
  ASSERT_TRUE(reasserted);
  EXPECT_FALSE(reasserted->applied);
}

// The simulated window server lists the real panel (this process) beside the real target, with a
// window of its own in front; before a fresh read it shows what the case's window server did with
// the order request.
TEST_F(CompanionPresenterReassertionTest, OrdersTheXServerDoesNotGiveOnRequestEndAsTheWindowOrderSays) {
  using Expected = std::function<Reasserted(CompanionPresenterReassertionTest&)>;
  const auto succeeds = [](Outcome outcome) -> Expected { return [=](auto&) { return Reasserted{outcome}; }; };
  const auto fails = [](std::function<OrderingFailure(CompanionPresenterReassertionTest&)> failure) -> Expected {
    return [=](CompanionPresenterReassertionTest& t) -> Reasserted {
      return std::unexpected(Failure{Failure::windowOrdering{t.command(1), failure(t)}});
    };
  };
  struct Case {
    const char* name;
    State state;
    bool otherOnADesktop;      // an ordinary window, else an overlay of no desktop
    bool otherOverThePanel;    // its frame overlaps the panel, else it lies elsewhere
    bool panelListed;
    bool serverObeysTheOrder;  // before the fresh read, panel and target come to the front together
    bool ordinaryListFails;
    Expected expected;
    bool occluded;
  };
  const Case cases[] = {
      {"an ordinary window over the panel of an active target", State::active, true, true, true, true, false,
       succeeds({.applied = true, .levelChanged = true, .reordered = true}), true},
      {"an overlay of no desktop over the panel", State::active, false, true, true, true, false,
       succeeds({.applied = true}), false},
      {"an ordinary window elsewhere", State::active, true, false, true, true, false, succeeds({.applied = true}), false},
      {"the ordinary windows cannot be read", State::active, true, true, true, true, true,
       fails([](auto&) { return OrderingFailure::ordinaryWindowClassificationUnavailable{}; }), false},
      {"an inactive target with a window between", State::inactive, true, true, true, true, false,
       succeeds({.applied = true, .reordered = true}), false},
      {"a window still between after the re-order", State::inactive, true, true, true, false, false,
       fails([](auto&) { return OrderingFailure::postconditionMismatch{0, 2}; }), false},
      {"the panel not in the list", State::inactive, true, true, false, true, false,
       fails([](auto& t) { return OrderingFailure::panelMissing{{t.panelWindow(), std::int32_t(::getpid())}}; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    simulated_ = std::make_shared<platform::SimulatedDesktop>();
    ASSERT_NO_FATAL_FAILURE(makePresenter(OrderWorld::simulated));
    ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
    ASSERT_TRUE(presenter_->updateTargetApplicationState(c.state));
    listInSimulatedOrder(c.panelListed, c.otherOverThePanel, c.otherOnADesktop);
    if (c.ordinaryListFails) {
      simulated_->failNextCalls(platform::SimulatedDesktopOperation::copyWindowsWithOptionsAndTags,
                                platform::statusWord(platform::GuardedCallStatus::refused));
    }
    if (!c.serverObeysTheOrder) reads_->beforeFreshRead = nullptr;
    const auto reasserted = reassert();
    EXPECT_EQ(reasserted, c.expected(*this)) << (reasserted ? -1 : int(reasserted.error().value.index()));
    EXPECT_EQ(presenter_->targetIsOccluded(), c.occluded);
    if (reasserted && reasserted->applied) {
      const bool floats = c.state == State::active && !c.occluded;
      EXPECT_EQ(panelLevel(), floats ? platform::kFloatingWindowLevel : platform::kNormalWindowLevel);
      if (!floats) {
        EXPECT_TRUE(directlyAboveTarget());
      }
    }
  }
}

// Occlusion is judged only while the target's application is active, and the user's ordinary windows are
// read only when a window covers target or panel.
TEST_F(CompanionPresenterReassertionTest, AnInactiveTargetKeepsItsOcclusionUntilItsApplicationIsActiveAgain) {
  using Operation = platform::SimulatedDesktopOperation;
  ASSERT_NO_FATAL_FAILURE(makePresenter(OrderWorld::simulated));
  ASSERT_TRUE(presenter_->applyDirective(directive(1, besideTarget())));
  ASSERT_TRUE(presenter_->updateTargetApplicationState(State::active));
  listInSimulatedOrder(true, true, true);
  ASSERT_TRUE(reassert());
  ASSERT_TRUE(presenter_->targetIsOccluded());
  const std::size_t listsRead = simulated_->callCount(Operation::copyWindowsWithOptionsAndTags);
  EXPECT_EQ(listsRead, 1u);

  // The covering window gone while the application is inactive: still taken as covered, nothing read.
  simulated_->closeWindow(kOther);
  ASSERT_TRUE(presenter_->updateTargetApplicationState(State::inactive));
  testing::pumpFor(150ms);
  EXPECT_EQ(reassert(), (Outcome{.applied = true}));
  EXPECT_TRUE(presenter_->targetIsOccluded());
  EXPECT_EQ(panelLevel(), platform::kNormalWindowLevel);
  EXPECT_EQ(simulated_->callCount(Operation::copyWindowsWithOptionsAndTags), listsRead);

  // Active again with nothing in front: floating, and still nothing to read.
  ASSERT_TRUE(presenter_->updateTargetApplicationState(State::active));
  testing::pumpFor(150ms);
  const auto reasserted = reassert();
  ASSERT_TRUE(reasserted);
  EXPECT_FALSE(presenter_->targetIsOccluded());
  EXPECT_EQ(panelLevel(), platform::kFloatingWindowLevel);
  EXPECT_EQ(simulated_->callCount(Operation::copyWindowsWithOptionsAndTags), listsRead);
}

}  // namespace companion_presenter_reassertion_tests
}  // namespace wayfern
