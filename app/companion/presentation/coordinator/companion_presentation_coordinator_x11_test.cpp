// End to end on a display of the test's own (Xvfb, openbox, the accessibility bus): the coordinator
// observes a window of the desktop target program through the real observation controller, shrinks it
// through the real target window operator to make room for the panel, and gives the width back on close;
// a click on the panel brings the target forward through the real reader and activator.
// The panel itself is the scripted presenter's, as the panel layer is not part of these tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "app/companion/presentation/activation_display/testing/scripted_activation_display_desktop.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/presentation/testing/arranged_managed_display.hpp"
#include "app/companion/presentation/testing/scripted_companion_presenter.hpp"
#include "app/companion/presentation/testing/scripted_companion_sources.hpp"
#include "app/companion/target_window/macos_companion_target_activator.hpp"
#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/companion/target_window/testing/target_window_desktop.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/observation_sources/testing/scripted_observation_sources.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/foreground_input_hold.hpp"

namespace wayfern::companion_coordinator_x11_tests {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using namespace companion_presentation_testing;

// The real reader, telling how many reads of the active window it has answered.
class CountingMainWindowReader final : public CompanionTargetMainWindowReading {
 public:
  explicit CountingMainWindowReader(CompanionTargetWindowAccess access) : reader_(std::move(access)) {}
  boost::asio::awaitable<std::expected<CompanionTargetMainWindowEvidence, CompanionTargetMainWindowReadingFailure>>
  readMainWindow(WindowIdentity identity) override {
    co_return co_await reader_.readMainWindow(identity);
  }
  boost::asio::awaitable<std::optional<std::uint32_t>> readActiveWindow() override {
    auto active = co_await reader_.readActiveWindow();
    ++activeWindowReads;
    co_return active;
  }
  int activeWindowReads = 0;

 private:
  MacOSCompanionTargetMainWindowReader reader_;
};

class CompanionCoordinatorX11Test : public target_window_testing::TargetWindowDesktopTest {
 protected:
  void TearDown() override {
    coordinator.reset();
    io_.poll();
    TargetWindowDesktopTest::TearDown();
  }

  // The coordinator of an activation on `identity`, over the desktop's real observation and target work.
  void build(WindowIdentity identity) {
    const auto topology = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    auto factory = MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock, *pool_, topology, *client_, blockingAccessibilityCallLanes(*pool_), desktop_,
         desktop_, desktop_, desktop_},
        50ms, 50ms, 50ms);
    ASSERT_TRUE(factory);
    factory_ = *factory;
    const CompanionActivationContext context{CompanionActivationID{foundation::Uuid::random()}, SurfaceID::random(),
                                             identity};
    const auto controller = factory_->makeController(identity);
    const auto gate = std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
        context.surfaceID, context.targetContextID(), controller->observationID(), identity});
    auto zurirevi = MacOSCompanionTargetWindowZurirevi::make(topologyLoader(), 1.0, gate, access());
    ASSERT_TRUE(zurirevi);
    const auto displays = topology->currentTopology();
    ASSERT_TRUE(displays && !displays->displays.empty());
    managedDisplay->managedDisplay = displays->displays.front().displayID;
    const auto order = std::make_shared<companion_activation_display_testing::ScriptedActivationDisplayDesktop>();
    reader = std::make_shared<CountingMainWindowReader>(access());
    coordinator = CompanionPresentationCoordinator::make(
        io_.get_executor(), clock,
        {context,
         {controller, std::make_shared<ScriptedFocusedWindowSource>(),
          std::make_shared<testing::ScriptedApplicationActivationSource>(identity.processID),
          std::make_shared<ScriptedPointerInteractionSource>()},
         std::make_shared<CompanionSurfaceModel>(context.surfaceID),
         CompanionSnapshotPresentationPolicy{},
         {managedDisplay, topology, std::make_shared<CompanionApplicationActivationDisplayResolver>(order, order, 0)},
         CompanionPlacementPolicy{CompanionPlacementConfiguration::applicationValues()},
         presenter,
         {std::shared_ptr<CompanionTargetWindowOperating>(std::move(*zurirevi)),
          reader,
          std::make_shared<MacOSCompanionTargetActivator>(gate, access())},
         gate,
         1.0,
         CompanionInitialTargetActivationPolicy::preserveCurrentActivity});
  }
  std::optional<double> serverWidth(const WindowIdentity& identity) {
    const auto frame = serverFrame(identity.windowID);
    return frame ? std::optional<double>(frame->rawValue.width) : std::nullopt;
  }

  foundation::SystemClock clock;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory_;
  std::shared_ptr<ScriptedCompanionPresenter> presenter = std::make_shared<ScriptedCompanionPresenter>();
  std::shared_ptr<ArrangedManagedDisplay> managedDisplay = std::make_shared<ArrangedManagedDisplay>();
  std::shared_ptr<CompanionPresentationCoordinator> coordinator;
  std::shared_ptr<CountingMainWindowReader> reader;
};

// The controller may hand over a snapshot it reduced while the shrink ran, with the width from before it:
// the upkeep must not take that for the user widening the window, or the close would keep it shrunk.
TEST_F(CompanionCoordinatorX11Test, TheCompanionShrinksAWindowWithoutRoomAndGivesTheWidthBackOnClose) {
  const WindowIdentity identity = openTargetWindow("report");
  // About 800 wide with its right edge 120 points from the display's: too little for the panel beside it.
  ASSERT_TRUE(target_->expectOk("move report 1000 100"));
  ASSERT_TRUE(target_->expectOk("resize report 800 600"));
  // The outer frame: the window manager's decorations included.
  ASSERT_TRUE(runUntil(
      [&] {
        const auto frame = serverFrame(identity.windowID);
        return frame && frame->rawValue.x >= 990 && frame->rawValue.width >= 800;
      },
      10s))
      << "the window was never moved and resized";
  runUntil([] { return false; }, 300ms);
  const double width = *serverWidth(identity);
  build(identity);
  ASSERT_TRUE(coordinator);
  auto started = run(coordinator->start());
  ASSERT_TRUE(started) << started.error().code();
  ASSERT_TRUE(runUntil([&] { return serverWidth(identity) < width - 1; }, kWaitLimit)) << "the window was not shrunk";
  EXPECT_GE(*serverWidth(identity), 320.0);
  runUntil([] { return false; }, 1s);
  ASSERT_TRUE(coordinator->presentationState().is<CompanionPresentationState::visible>());
  // The panel stands beside the shrunk window, inside the display.
  const GeometryRect panel = presenter->applied.back().first.layout.frame.rawValue;
  EXPECT_LE(panel.x + panel.width - 24, 1920.0 + 1.0) << "the content overhangs the display (its shadow may)";

  auto stopped = run(coordinator->stop());
  ASSERT_TRUE(stopped) << stopped.error().code();
  EXPECT_EQ(*stopped, CompanionCloseGeometryOutcome::restored{});
  EXPECT_TRUE(runUntil([&] { return std::abs(serverWidth(identity).value_or(0) - width) <= 1; }, kWaitLimit))
      << "the width was not given back: " << serverWidth(identity).value_or(-1);
}

// A click on the panel while another application's window is active brings the target over it. When the
// person turned to a third window before the click's activation ran (held here by the agent's foreground
// input), the target stays behind that window and the panel does not take the keyboard: the keys the
// person types go where they turned.
TEST_F(CompanionCoordinatorX11Test, AClickBringsTheTargetForwardUnlessThePersonTurnedToAnotherWindowSince) {
  // With room for the panel beside it, and the other windows clear of both.
  const WindowIdentity identity = openTargetWindow("report");
  ASSERT_TRUE(target_->expectOk("move report 40 100"));
  ASSERT_TRUE(target_->expectOk("resize report 600 500"));
  auto other = platform::testing::DesktopTargetProgram::start(*session_);
  ASSERT_TRUE(other) << other.error();
  const auto notes = (*other)->openWindow("notes", "Notes");
  const auto letter = (*other)->openWindow("letter", "Letter");
  ASSERT_TRUE(notes && letter);
  ASSERT_TRUE((*other)->expectOk("move notes 1400 100"));
  ASSERT_TRUE((*other)->expectOk("move letter 1400 600"));
  ASSERT_TRUE(runUntil([&] {
    const auto frame = serverFrame(identity.windowID);
    const auto notesFrame = serverFrame(*notes);
    const auto letterFrame = serverFrame(*letter);
    return frame && frame->rawValue.x < 100 && frame->rawValue.width < 700 && notesFrame &&
           notesFrame->rawValue.x >= 1390 && letterFrame && letterFrame->rawValue.x >= 1390;
  })) << "the windows were never placed";
  build(identity);
  ASSERT_TRUE(coordinator);
  auto started = run(coordinator->start());
  ASSERT_TRUE(started) << started.error().code();
  ASSERT_TRUE(runUntil([&] { return coordinator->presentationState().is<CompanionPresentationState::visible>(); }, kWaitLimit));
  // Its geometry heard from the X server and the accessibility bus: no later snapshot outdates the click's.
  ASSERT_TRUE(runUntil([&] {
    const auto* geometry = std::get_if<WindowFact<WindowGeometry>::known>(&coordinator->latestSnapshot()->geometry.value);
    return geometry && geometry->candidate.evidence.size() >= 2;
  })) << "the target's geometry never came from both sources";
  presenter->setInteractionHandler(coordinator->panelInteractionHandler());

  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "the person turned to another window" : "the person stayed");
    ASSERT_EQ(desktop_->activateWindow(*notes), 0);
    ASSERT_TRUE(runUntil([&] { return desktop_->activeWindow() == *notes; })) << "notes never became active";
    const int keyRequests = presenter->replies.keyRequests.calls();
    const int reads = reader->activeWindowReads;
    auto input = platform::ForegroundInputHold::hold();
    presenter->interact(CompanionPanelInteraction::clicked{});
    ASSERT_TRUE(runUntil([&] { return reader->activeWindowReads > reads; })) << "the click read no active window";
    if (turned) {
      ASSERT_EQ(desktop_->activateWindow(*letter), 0);
      ASSERT_TRUE(runUntil([&] { return desktop_->activeWindow() == *letter; })) << "letter never became active";
    }
    input.release();
    ASSERT_TRUE(runUntil([&] { return !coordinator->hasTask(CompanionCoordinatorTask::activation); }, kWaitLimit))
        << "the click's activation never ended";
    EXPECT_EQ(coordinator->lastInteractionFailure(), std::nullopt)
        << coordinator->lastInteractionFailure().value_or(CompanionInteractionFailure::snapshotUnavailable()).code();
    EXPECT_EQ(desktop_->activeWindow(), turned ? *letter : identity.windowID);
    EXPECT_EQ(presenter->replies.keyRequests.calls(), keyRequests + (turned ? 0 : 1));
  }
}

}  // namespace
}  // namespace wayfern::companion_coordinator_x11_tests
