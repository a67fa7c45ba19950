// The mascot's presentation as composed, end to end on a desktop of the test's own (Xvfb, openbox, the
// accessibility bus): two instances of the desktop target program are applications A and B, read through
// the real window order, workspace events, observation sources and accessibility client. The overlay
// presenter records the directives the composed coordinator hands it, so each case checks where the
// figure would stand on the real desktop.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/composition/mascot_presentation/testing/accessibility_bus_switch.hpp"
#include "app/shell/composition/mascot_presentation/testing/recorded_mascot_presentation.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"

namespace wayfern {
namespace mascot_presentation_composition_x11_test {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;
using foundation::testing::kWaitLimit;
using platform::testing::DesktopTargetProgram;

// None of this process's windows is on the test's desktop.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

// One application's window on the desktop.
struct Application {
  DesktopTargetProgram* program = nullptr;
  std::uint32_t windowID = 0;
};

class MascotPresentationCompositionX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    desktop_ = std::shared_ptr<platform::X11Desktop>(std::shared_ptr<void>(), &desktop());
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    auto factory =
        MacOSWindowObservationControllerFactory::make({io.get_executor(), clock_, blocking_, topology_, accessibility(),
                                                       lanes(), desktop_, desktop_, desktop_, desktop_},
                                                      50ms, 50ms, 50ms);
    ASSERT_TRUE(factory);
    factory_ = *factory;
    bus_.emplace(session().sessionBusAddress());
    ASSERT_TRUE(runUntil([&] { return bus_->isSettled(); }, kWaitLimit)) << "the accessibility bus launcher never answered";
    // The session's bus starts disabled, as a desktop where no one asked for accessibility.
    setAccessibilityEnabled(true);
  }
  void TearDown() override {
    if (coordinator_) coordinator_->stop();
    runFor(100ms);
    coordinator_.reset();
    presenter_.reset();
    io.poll();
    if (HasFailure()) std::cerr << logs();
  }

  void compose() {
    auto composed = testing::composeRecordedMascotPresentation(
        {io.get_executor(), clock_, desktop_, accessibility(), lanes(), ownWindows_, topology_, factory_}, [this] {
          return bus_->isEnabled() ? SystemPermissionAuthorization::granted : SystemPermissionAuthorization::notGranted;
        });
    ASSERT_TRUE(composed) << "the composition failed";
    coordinator_ = composed->coordinator;
    presenter_ = composed->presenter;
  }
  void composeAndStart() {
    compose();
    ASSERT_TRUE(coordinator_->start().has_value());
  }

  // What the person does in the desktop's settings: turns the accessibility bus on or off.
  void setAccessibilityEnabled(bool enabled) {
    const auto failure = testing::switchAccessibilityBus(session().sessionBusAddress(), enabled);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_TRUE(runUntil([&] { return bus_->isEnabled() == enabled; }, kWaitLimit));
  }

  // The main executor and the GLib context the bus status answers on, until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      io.run_one_for(10ms);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  void runFor(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
  }

  Application open(const std::string& name, bool small = false) {
    auto& program = startTarget();
    const auto window = program->openWindow(name, name, small);
    EXPECT_TRUE(window) << window.error();
    // The window manager activates a new window once it manages it: later activations come after that.
    EXPECT_TRUE(runUntil([&] { return window && desktop().activeWindow() == *window; }, kWaitLimit))
        << "the new window " << name << " never became active";
    return {program.get(), window.value_or(0)};
  }
  void command(const Application& application, const std::string& line) {
    ASSERT_TRUE(application.program->expectOk(line)) << line;
  }
  // Asks the window manager to activate the window, as a pager would, and waits until it is active.
  void activate(const Application& application) {
    ASSERT_EQ(desktop().activateWindow(application.windowID), 0);
    ASSERT_TRUE(runUntil([&] { return desktop().activeWindow() == application.windowID; }, kWaitLimit))
        << "window " << application.windowID << " never became active";
  }

  // Puts the window in the window manager's layer above normal windows, as a pager asks for it (wmctrl's
  // `_NET_WM_STATE` request): it comes in front without being activated, where a raise of a window of
  // another application than the active one is the window manager's to refuse.
  void keepAbove(std::uint32_t windowID) {
    auto wmctrl = platform::ChildProcess::spawn(
        platform::ExecutableFile("/usr/bin/wmctrl"),
        {"-i", "-r", std::to_string(windowID), "-b", "add,above"}, session().clientEnvironment());
    ASSERT_TRUE(wmctrl) << "wmctrl did not start";
    const auto ended = wmctrl->waitForExit(kWaitLimit);
    ASSERT_TRUE(ended && *ended) << "wmctrl did not end";
  }
  bool isInFrontOf(std::uint32_t windowID, std::uint32_t behind) {
    CGWindowOrderQuery query(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    auto order = answered(query.queryOnScreenOrder({}, true));
    if (!order) return false;
    for (const auto& candidate : order->candidates) {
      if (candidate.identity.windowID == windowID) return true;
      if (candidate.identity.windowID == behind) return false;
    }
    return false;
  }

  // The window's frame as the window server has it now, in the bottom-left space of the directives.
  std::optional<GeometryRect> frameOf(std::uint32_t windowID) {
    CGWindowOrderQuery query(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    auto order = answered(query.queryOnScreenOrder({}, true));
    const auto topology = topology_->currentTopology();
    if (!order || !topology) return std::nullopt;
    for (const auto& candidate : order->candidates) {
      if (candidate.identity.windowID != windowID) continue;
      const GeometryRect& rect = candidate.frame.rect;
      return GeometryRect{rect.x, topology->coordinateSystem.topLeftReferenceMaxY - rect.y - rect.height, rect.width,
                          rect.height};
    }
    return std::nullopt;
  }

  std::optional<MascotOverlayDirective> shown() const { return presenter_ ? presenter_->displayed() : std::nullopt; }
  bool shownOn(std::uint32_t windowID) const {
    const auto directive = shown();
    return directive && directive->target.snapshotToken.identity.windowID == windowID;
  }
  // The figure's panel where the layout puts it on the window's top edge: 56 points square, its left
  // edge 65 points left of the frame's right edge, its top 42 points above the frame's top.
  bool standsOnTopEdgeOf(std::uint32_t windowID) {
    const auto directive = shown();
    const auto frame = frameOf(windowID);
    if (!directive || !frame || directive->target.snapshotToken.identity.windowID != windowID) return false;
    const GeometryRect& panel = directive->layout.frame.rawValue;
    return panel.width == 56 && panel.height == 56 && panel.x == frame->maxX() - 65 &&
           panel.maxY() == frame->maxY() + 42;
  }
  std::string describeShown() {
    const auto directive = shown();
    if (!directive) return "nothing shown; " + describeCoordinator();
    const GeometryRect& panel = directive->layout.frame.rawValue;
    const auto windowID = directive->target.snapshotToken.identity.windowID;
    const auto frame = frameOf(windowID);
    std::string text = "panel " + std::to_string(panel.x) + "," + std::to_string(panel.y) + " " +
                       std::to_string(panel.width) + "x" + std::to_string(panel.height) + " on window " +
                       std::to_string(windowID);
    if (frame) {
      text += " framed " + std::to_string(frame->x) + "," + std::to_string(frame->y) + " " +
              std::to_string(frame->width) + "x" + std::to_string(frame->height);
    }
    return text;
  }

  std::string describeOrder() {
    CGWindowOrderQuery query(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    auto order = answered(query.queryOnScreenOrder({}, true));
    std::string text;
    if (!order) return "unreadable";
    for (const auto& candidate : order->candidates) {
      const GeometryRect& rect = candidate.frame.rect;
      text += std::to_string(candidate.identity.windowID) + "@" + std::to_string(int(rect.x)) + "," +
              std::to_string(int(rect.y)) + " " + std::to_string(int(rect.width)) + "x" +
              std::to_string(int(rect.height)) + (candidate.isOnScreen ? "" : " off") + "; ";
    }
    return text + "active " + std::to_string(desktop().activeWindow().value_or(0));
  }
  std::string describeCoordinator() const {
    if (!coordinator_) return "no coordinator";
    std::string text = "lifecycle " + std::string(foundation::caseName(coordinator_->lifecycle())) + ", recovery " +
                       std::string(foundation::caseName(coordinator_->recoveryState()));
    if (coordinator_->failure()) text += ", failure case " + std::to_string(coordinator_->failure()->value.index());
    if (const auto& resolution = coordinator_->targetResolution()) {
      const auto& state = resolution->state();
      text += ", resolution " + std::string(foundation::caseName(state.phase()));
      if (const auto* unavailable = std::get_if<MascotTargetResolutionState::unavailable>(&state.value)) {
        text += " (reason case " + std::to_string(unavailable->reason.value.index()) + ")";
      }
    }
    if (presenter_) text += ", directives applied " + std::to_string(presenter_->appliedDirectives().size());
    return text;
  }

  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  NoOwnWindows ownWindows_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory_;
  std::optional<platform::AccessibilityBusStatus> bus_;
  std::shared_ptr<testing::RecordingMascotOverlayPresenter> presenter_;
  std::shared_ptr<MascotPresentationCoordinator> coordinator_;
};

TEST_F(MascotPresentationCompositionX11Test, ComposesAnIdleCoordinatorOverTheDesktopWithTheApplicationsLayout) {
  compose();
  EXPECT_EQ(coordinator_->lifecycle(), MascotPresentationCoordinatorLifecycle::idle);
  ASSERT_NE(presenter_, nullptr);
  EXPECT_EQ(presenter_->appliedDirectives().size(), 0u);
}

TEST_F(MascotPresentationCompositionX11Test, TheFigureStandsOnTheActiveWindowsTopEdgeAndFollowsActivation) {
  const auto a = open("a");
  const auto b = open("b");
  activate(a);
  composeAndStart();
  ASSERT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();

  activate(b);
  EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(b.windowID); }, kWaitLimit)) << describeShown();
  activate(a);
  EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
}

// Each change of A's window, in order, and where the figure is once the desktop has settled.
TEST_F(MascotPresentationCompositionX11Test, TheFigureFollowsTheWindowThroughItsChanges) {
  const auto a = open("a");
  open("b");
  activate(a);
  composeAndStart();
  ASSERT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();

  struct Step {
    std::string command;
    bool shown;
  };
  const Step steps[] = {
      {"move a 300 260", true}, {"resize a 700 420", true}, {"minimize a", false},
      {"unminimize a", true},   {"fullscreen a", false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    command(a, step.command);
    if (step.command == "unminimize a") activate(a);
    if (step.shown) {
      EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
    } else {
      EXPECT_TRUE(runUntil([&] { return !shownOn(a.windowID); }, kWaitLimit)) << describeShown();
    }
  }
}

TEST_F(MascotPresentationCompositionX11Test, AClosedWindowLosesTheFigure) {
  const auto a = open("a");
  activate(a);
  composeAndStart();
  ASSERT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
  command(a, "close a");
  EXPECT_TRUE(runUntil([&] { return !shownOn(a.windowID); }, kWaitLimit)) << describeShown();
}

TEST_F(MascotPresentationCompositionX11Test, AWindowTooNarrowForTheFigureGetsNone) {
  const auto a = open("a");
  activate(a);
  // Narrower than the smallest figure allows (36 points at 13 % of the width: 277 points).
  command(a, "resize a 240 300");
  composeAndStart();
  runFor(3s);
  EXPECT_FALSE(shownOn(a.windowID)) << describeShown();
  command(a, "resize a 600 400");
  EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
}

TEST_F(MascotPresentationCompositionX11Test, WithoutAccessibilityTheMascotWaitsAndShowsOnceItIsTurnedOn) {
  const auto a = open("a");
  activate(a);
  setAccessibilityEnabled(false);
  composeAndStart();
  ASSERT_TRUE(runUntil(
      [&] { return coordinator_->recoveryState() == MascotPresentationRecoveryState::waitingForAccessibility; }, 10s))
      << describeCoordinator();
  runFor(2s);
  EXPECT_FALSE(shown()) << describeShown();
  EXPECT_EQ(coordinator_->recoveryState(), MascotPresentationRecoveryState::waitingForAccessibility);

  setAccessibilityEnabled(true);
  EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
}

TEST_F(MascotPresentationCompositionX11Test, AWindowRaisedOverTheFigureHidesItUntilMovedAway) {
  // B's small window: too narrow to carry the figure itself.
  auto& other = startTarget();
  const auto small = other->openWindow("b", "b", true);
  ASSERT_TRUE(small) << small.error();
  const Application b{other.get(), *small};
  const auto a = open("a");
  activate(a);
  composeAndStart();
  ASSERT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
  const auto frame = frameOf(a.windowID);
  ASSERT_TRUE(frame);
  const double frameTopInRoot = topology_->currentTopology()->coordinateSystem.topLeftReferenceMaxY - frame->maxY();

  // It comes in front over the figure while A stays the active application.
  command(b, "move b " + std::to_string(static_cast<int>(frame->maxX()) - 120) + " " +
                 std::to_string(static_cast<int>(frameTopInRoot) - 60));
  keepAbove(b.windowID);
  ASSERT_TRUE(runUntil([&] { return isInFrontOf(b.windowID, a.windowID); }, kWaitLimit)) << describeOrder();
  EXPECT_TRUE(runUntil([&] { return !shown(); }, kWaitLimit)) << describeShown() << "; order " << describeOrder();
  EXPECT_EQ(desktop().activeWindow(), a.windowID);
  command(b, "move b 0 700");
  EXPECT_TRUE(runUntil([&] { return standsOnTopEdgeOf(a.windowID); }, kWaitLimit)) << describeShown();
}

}  // namespace mascot_presentation_composition_x11_test
}  // namespace wayfern
