#pragma once
// The live tests' fixture: one desktop per program (GTK opens one display per process) with the desktop
// target program's window, and the real coordinator, presenter and observation controller for it, all
// run on one main context that pumps both the coordinator's executor and GTK's.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/presentation/live_tests/counted_target_window_operator.hpp"
#include "app/companion/target_window/companion_target_window_access.hpp"
#include "app/companion/target_window/macos_companion_target_activator.hpp"
#include "app/companion/target_window/macos_companion_target_main_window_reader.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/companion/target_window/testing/fixed_local_target_windows.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/focused_window/ax_focused_window_discovery_source.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/pointer_sources/mac_os_primary_pointer_interaction_source.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern::companion_live_tests {

using namespace std::chrono_literals;
using wayfern::testing::ScreenFrame;

class LiveCompanionDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wayfern::testing::startOverlayDesktop(suite_); }
  static void TearDownTestSuite() { wayfern::testing::endOverlayDesktop(suite_); }

  void SetUp() override {
    ASSERT_NE(suite_.session, nullptr);
    auto desktop = platform::X11Desktop::open({suite_.session->displayName(), 2s, post(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    ASSERT_TRUE(desktop_->open());
    auto client = platform::AtspiAccessibilityClient::open({suite_.session->sessionBusAddress(),
                                                            suite_.session->displayName(), post(), desktop_.get(),
                                                            desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    client_ = std::move(*client);
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    auto target = platform::testing::DesktopTargetProgram::start(*suite_.session);
    ASSERT_TRUE(target) << target.error();
    target_ = std::move(*target);
  }
  void TearDown() override {
    if (coordinator) (void)run(coordinator->stop());
    coordinator.reset();
    presenter.reset();
    targetOperator.reset();
    pumpFor(100ms);
    activations_.reset();
    factory_.reset();
    pool_.reset();
    client_.reset();
    target_.reset();
    desktop_.reset();
    pumpFor(100ms);
    if (HasFailure()) std::cerr << suite_.session->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }
  CompanionTargetWindowAccess access() {
    return {*client_, *desktop_, *desktop_, *desktop_, *desktop_, *pool_, local_, io_.get_executor(), ::getpid()};
  }
  wayfern::testing::ServerView& server() { return *suite_.server; }
  int screenWidth() { return int(topology_->currentTopology()->displays.at(0).frame.rawValue.width); }

  // Runs the main context (the coordinator's executor, then GTK's), where blocking is refused as on the
  // GTK main thread, until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      foundation::ScopedDisallowBlocking mainContext(foundation::kGtkMainThread);
      io_.restart();
      io_.run_for(1ms);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  void pumpFor(std::chrono::milliseconds span) { runUntil([] { return false; }, span); }
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(result); }, foundation::testing::kWaitLimit));
    return result.get();
  }

  // A window of the target program at (x, y) on the root, `width` x `height` inside its decorations.
  WindowIdentity openTargetWindow(const std::string& name, int x, int y, int width, int height) {
    const auto window = target_->openWindow(name, "Quarterly report");
    EXPECT_TRUE(window) << window.error();
    const WindowIdentity identity{window.value_or(0), static_cast<std::int32_t>(target_->processID())};
    EXPECT_TRUE(target_->expectOk("move " + name + " " + std::to_string(x) + " " + std::to_string(y)));
    EXPECT_TRUE(target_->expectOk("resize " + name + " " + std::to_string(width) + " " + std::to_string(height)));
    EXPECT_TRUE(runUntil(
        [&] {
          const auto frame = outerFrame(identity.windowID);
          return frame && frame->x >= x - 10 && frame->width >= width;
        },
        10s))
        << "the window was never moved and resized";
    pumpFor(300ms);
    return identity;
  }
  // The window's outer frame (decorations included) on the root, top-left; none while it is not viewable.
  std::optional<ScreenFrame> outerFrame(std::uint32_t windowID) {
    const auto bounds = desktop_->getWindowBounds(desktop_->mainConnectionID(), windowID);
    if (!bounds) return std::nullopt;
    return ScreenFrame{int(bounds->x), int(bounds->y), int(bounds->width), int(bounds->height)};
  }
  std::optional<ScreenFrame> panelFrame() {
    if (presenter == nullptr || presenter->ownedPanel() == nullptr) return std::nullopt;
    return server().frameOf(presenter->ownedPanel()->window().windowID());
  }
  std::uint32_t panelWindow() { return presenter->ownedPanel()->window().windowID(); }

  // The coordinator of an activation on `identity` with the real presenter, started, its panel shown.
  void startCompanion(WindowIdentity identity) {
    auto factory = MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock, *pool_, topology_, *client_, blockingAccessibilityCallLanes(*pool_), desktop_,
         desktop_, desktop_, desktop_, desktop_},
        50ms, 50ms, 50ms);
    ASSERT_TRUE(factory);
    factory_ = *factory;
    const CompanionActivationContext context{CompanionActivationID{foundation::Uuid::random()}, SurfaceID::random(),
                                             identity};
    const auto controller = factory_->makeController(identity);
    const auto gate = std::make_shared<CompanionAttachmentExecutionGate>(CompanionAttachmentExecutionScope{
        context.surfaceID, context.targetContextID(), controller->observationID(), identity});
    auto zurirevi = MacOSCompanionTargetWindowZurirevi::make(
        [this]() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> {
          co_return topology_->currentTopology();
        },
        1.0, gate, access());
    ASSERT_TRUE(zurirevi);
    targetOperator = std::make_shared<CountedTargetWindowOperator>(
        std::shared_ptr<CompanionTargetWindowOperating>(std::move(*zurirevi)));
    const auto managedDisplay = std::make_shared<SkyLightWindowManagedDisplaySource>(desktop_);
    const auto order =
        std::make_shared<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(*pool_)(), desktop_, clock);
    presenter = std::make_shared<MacOSCompanionPresenter>(MacOSCompanionPresenterConfiguration{
        gate,
        {gtk_label_new("Companion"), gtk_label_new("Conversation"), nullptr},
        {&panelServices_.committer, order, managedDisplay, topology_, {}, nullptr, [this] { return double(server().screenHeight()); },
         &panelServices_.registry, desktop_, {}}});
    activations_ = NSWorkspaceApplicationActivationSource::make(io_.get_executor(), clock, desktop_,
                                                                blockingAccessibilityCallLanes(*pool_)());
    coordinator = CompanionPresentationCoordinator::make(
        io_.get_executor(), clock,
        {context,
         {controller, AXFocusedWindowDiscoverySource::make(io_.get_executor(), *client_, blockingAccessibilityCallLanes(*pool_)),
          activations_, MacOSPrimaryPointerInteractionSource::make(io_.get_executor(), desktop_)},
         std::make_shared<CompanionSurfaceModel>(context.surfaceID),
         CompanionSnapshotPresentationPolicy{},
         {managedDisplay, topology_, std::make_shared<CompanionApplicationActivationDisplayResolver>(order, topology_, 0)},
         CompanionPlacementPolicy{CompanionPlacementConfiguration::applicationValues()},
         presenter,
         {targetOperator,
          std::make_shared<MacOSCompanionTargetMainWindowReader>(access()),
          std::make_shared<MacOSCompanionTargetActivator>(gate, access())},
         gate,
         1.0,
         CompanionInitialTargetActivationPolicy::preserveCurrentActivity});
    ASSERT_TRUE(coordinator);
    presenter->setInteractionHandler(coordinator->panelInteractionHandler());
    coordinator->setTerminationRequestHandler(
        [this](CompanionActivationID, CompanionCoordinatorTerminationRequest request) -> boost::asio::awaitable<void> {
          terminationRequests.push_back(request);
          co_return;
        });
    auto started = run(coordinator->start());
    ASSERT_TRUE(started) << started.error().code();
    run(coordinator->enableTerminationRequests());
    ASSERT_TRUE(runUntil([&] { return panelFrame().has_value(); }, foundation::testing::kWaitLimit)) << "the panel was never shown";
  }

  // A person's drag of the panel's header through XTest: pressed on the header's empty space, moved
  // `stride` pixels right every 60th of a second for `steps` steps, released. `eachStep` runs after each
  // step's frame time with the step's number.
  void dragPanelHeader(int steps, int stride, const std::function<void(int)>& eachStep) {
    const ScreenFrame panel = *panelFrame();
    xcb_connection_t* pointer = xcb_connect(suite_.session->displayName().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(pointer)).data->root;
    const auto fake = [&](std::uint8_t type, std::uint8_t detail, int x, int y) {
      xcb_test_fake_input(pointer, type, detail, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
      xcb_flush(pointer);
    };
    // Inside the panel's margin, in the header row, right of its title.
    const int pressX = panel.x + panel.width - 80, pressY = panel.y + 16 + 20;
    fake(XCB_MOTION_NOTIFY, 0, pressX, pressY);
    pumpFor(50ms);
    fake(XCB_BUTTON_PRESS, 1, pressX, pressY);
    pumpFor(50ms);
    const auto begin = std::chrono::steady_clock::now();
    for (int step = 1; step <= steps; ++step) {
      fake(XCB_MOTION_NOTIFY, 0, pressX + step * stride, pressY);
      runUntil([&] { return std::chrono::steady_clock::now() >= begin + step * std::chrono::microseconds(16667); }, 100ms);
      eachStep(step);
    }
    fake(XCB_BUTTON_RELEASE, 1, pressX + steps * stride, pressY);
    xcb_disconnect(pointer);
  }

  static inline wayfern::testing::OverlayDesktop suite_;
  boost::asio::io_context io_;
  foundation::SystemClock clock;
  std::optional<foundation::BlockingExecutor> pool_{std::in_place, 2};
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::AtspiAccessibilityClient> client_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  target_window_testing::FixedLocalTargetWindows local_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target_;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory_;
  std::shared_ptr<NSWorkspaceApplicationActivationSource> activations_;
  // The process's one registry of attached panels and one frame committer, as the application has them.
  struct PanelServices {
    OwnedWindowRegistry registry;
    MacOSAttachedSurfaceFrameCommitter committer;
  } panelServices_;
  std::shared_ptr<MacOSCompanionPresenter> presenter;
  std::shared_ptr<CountedTargetWindowOperator> targetOperator;
  std::shared_ptr<CompanionPresentationCoordinator> coordinator;
  std::vector<CompanionCoordinatorTerminationRequest> terminationRequests;
};

}  // namespace wayfern::companion_live_tests
