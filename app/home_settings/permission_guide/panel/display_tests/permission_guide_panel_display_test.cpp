// The permission guide as a person meets it: a request enables the accessibility bus and launches the
// fixture settings program from its desktop entry; the 480 x 96 panel appears over the lower right of its
// window, follows the window when it moves, and goes when the window closes. Everything is real: the
// X server and window manager, the accessibility bus, the observation controller over them, the panel.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/home_settings/permission_guide/application/system_permission_guide_application_service.hpp"
#include "app/home_settings/permission_guide/application/system_permission_requests.hpp"
#include "app/home_settings/permission_guide/panel/macos_permission_guide_presenter.hpp"
#include "app/home_settings/permission_guide/panel/permission_guide_panels.hpp"
#include "app/home_settings/permission_guide/view/testing/permission_guide_view_test_parts.hpp"
#include "app/home_settings/system_permissions/macos_system_permission_provider.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_factory/mac_os_window_observation_controller_factory.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"
#include "platform/desktop/permissions/frontmost_application.hpp"
#include "platform/desktop/permissions/settings_application.hpp"
#include "platform/desktop/permissions/x11_screen_capture_access.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

// Last: Xlib's macros would break the headers above.
#include "app/home_settings/permission_guide/panel/testing/guide_desktop_test_support.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The time this thread has run: the code's own work, without the waits for other processes or for a
// core on a loaded machine.
std::chrono::nanoseconds threadCpuTime() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

using testing::expectedGuidePanel;
using testing::managedFrameOf;
using testing::ScreenFrame;
using testing::serverFrameOf;

// Records when each directive reached the panel, where the X server had the panel as soon as the
// directive was applied, and the thread's own time the panel took for it.
class TimedPresenter final : public PermissionGuidePresenting {
 public:
  struct Applied {
    SteadyClock::time_point at;
    PermissionGuideSurfaceDirective directive;
    ScreenFrame onServer;
    SteadyClock::time_point readAt;
    std::chrono::nanoseconds ownTime;
    std::optional<PermissionGuidePresentationFailure> failure;
  };
  explicit TimedPresenter(std::shared_ptr<MacOSPermissionGuidePresenter> panel) : panel_(std::move(panel)) {}
  std::expected<void, PermissionGuidePresentationFailure> applyDirective(
      const PermissionGuideSurfaceDirective& directive) override {
    const auto at = SteadyClock::now();
    const auto ownStart = threadCpuTime();
    auto result = panel_->applyDirective(directive);
    const auto ownTime = threadCpuTime() - ownStart;
    GtkWindow* window = panel_->panel();
    const auto xid = window ? gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))) : 0;
    const ScreenFrame onServer = serverFrameOf(xid);
    applied.push_back(
        {at, directive, onServer, SteadyClock::now(), ownTime, result ? std::nullopt : std::optional(result.error())});
    return result;
  }
  void closePanel() override {
    closed = true;
    panel_->closePanel();
  }
  MacOSPermissionGuidePresenter& panel() { return *panel_; }

  std::vector<Applied> applied;
  bool closed = false;

 private:
  std::shared_ptr<MacOSPermissionGuidePresenter> panel_;
};

class TimedPanels final : public PermissionGuidePanelMaking {
 public:
  explicit TimedPanels(PermissionGuidePanelEnvironment environment) : panels_(std::move(environment)) {}
  std::shared_ptr<PermissionGuidePresenting> makePanel(PermissionGuidePanelRequest request) override {
    auto made = std::static_pointer_cast<MacOSPermissionGuidePresenter>(panels_.makePanel(std::move(request)));
    presenters.push_back(std::make_shared<TimedPresenter>(std::move(made)));
    return presenters.back();
  }
  std::vector<std::shared_ptr<TimedPresenter>> presenters;

 private:
  PermissionGuidePanels panels_;
};

class PermissionGuidePanelDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGuideDesktop(guideDesktop_); }
  static void TearDownTestSuite() { testing::endGuideDesktop(guideDesktop_); }

  void SetUp() override {
    session_ = guideDesktop_.session;
    ASSERT_NE(session_, nullptr);
    report_ = directory_.path() / "report";
    testing::installSettingsFixtureEntry(guideDesktop_, report_);
    std::ofstream(directory_.path() / "corvane-talvo.desktop")
        << "[Desktop Entry]\nType=Application\nName=Corvane Talvo\nExec=/bin/true\n"
           "Icon=preferences-desktop-accessibility\n";

    const platform::MainContextPost post = [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
    auto desktop = platform::X11Desktop::open(testing::x11DesktopOptionsFor(*session_, post));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    topology_ = std::make_shared<ScreenDesktopTopologyProvider>(desktop_);
    bus_ = std::make_unique<platform::AccessibilityBusStatus>(session_->sessionBusAddress());
    capture_ = std::make_unique<platform::X11ScreenCaptureAccess>(session_->displayName());
    settings_ = std::make_unique<platform::SettingsApplication>(testing::kSettingsFixtureEntryID, session_->clientEnvironment());
    provider_ = std::make_unique<MacOSSystemPermissionProvider>(*bus_, *capture_, *settings_);
    ASSERT_TRUE(runUntil([&] { return bus_->isSettled(); }));
  }
  void TearDown() override {
    requests_.reset();
    guide_.reset();
    panels_.reset();
    iterateFor(100ms);
    factory_.reset();
    accessibility_.reset();
    if (HasFailure()) std::cerr << session_->logs();
  }

  // The guide as the application composes it, before Accessibility is granted.
  void compose() {
    const platform::MainContextPost post = [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post, desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    accessibility_ = std::move(*client);
    auto factory = MacOSWindowObservationControllerFactory::make(
        {io_.get_executor(), clock_, blocking_, topology_, *accessibility_, blockingAccessibilityCallLanes(blocking_),
         desktop_, desktop_, desktop_, desktop_},
        50ms, 50ms, 50ms);
    ASSERT_TRUE(factory);
    factory_ = std::move(*factory);
    panels_ = std::make_shared<TimedPanels>(PermissionGuidePanelEnvironment{
        io_.get_executor(), [] { return PermissionGuideViewAppearance{true, {0.11, 0.11, 0.13, 1}, {0.42, 0.42, 0.46, 1}}; },
        testing::permissionGuideTestText, testing::permissionGuideTestArrow,
        [this] { return topology_->currentTopology()->coordinateSystem.topLeftReferenceMaxY; }});
    auto service = SystemPermissionGuideApplicationService::make(
        {io_.get_executor(),
         std::make_shared<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(blocking_)(), desktop_,
                                              clock_),
         std::make_shared<platform::DesktopFrontmostApplication>(*desktop_, *desktop_, *settings_),
         blockingAccessibilityCallLanes(blocking_)(), settings_->bundleIdentifier(), &clock_},
        std::shared_ptr<WindowObservationControllerCreating>(factory_), panels_);
    guide_ = service.application();
    ASSERT_NE(guide_, nullptr);
    requests_.emplace(SystemPermissionRequests::Dependencies{
        provider_.get(), guide_, "file://" + (directory_.path() / "corvane-talvo.desktop").string(), nullptr,
        [this](SystemPermissionSnapshot snapshot) { snapshots_.push_back(snapshot); },
        [this](std::optional<SystemPermissionRequestFailure> failure) { failure_ = failure; },
        [](std::string, TelemetryParameters) {}});
  }

  // Runs the main context and the desktop's handlers until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!done()) {
      if (SteadyClock::now() >= deadline) return false;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      io_.poll();
      io_.run_one_for(2ms);
    }
    return true;
  }
  void iterateFor(std::chrono::milliseconds span) {
    const auto until = SteadyClock::now() + span;
    runUntil([&] { return SteadyClock::now() >= until; }, span + 1s);
  }
  bool run(const std::string& program, const std::vector<std::string>& arguments) {
    return testing::runOnGuideDesktop(*session_, program, arguments, loop());
  }
  testing::GuideTestLoop loop() {
    return [this](const std::function<bool()>& done, std::chrono::milliseconds timeout) { return runUntil(done, timeout); };
  }

  unsigned long panelWindow(TimedPresenter& presenter) {
    GtkWindow* panel = presenter.panel().panel();
    if (!panel || !gtk_widget_get_mapped(GTK_WIDGET(panel))) return 0;
    return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(panel)));
  }
  std::optional<unsigned long> settingsWindow() const { return testing::reportedSettingsWindow(report_); }
  std::filesystem::path screenshot(const std::string& name) {
    return testing::guideScreenshot(*session_, name, directory_.path(), loop());
  }

  static inline testing::GuideDesktop guideDesktop_;  // one per program: GTK opens one display
  platform::testing::DesktopSession* session_ = nullptr;
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path report_;
  boost::asio::io_context io_;
  foundation::test_support::PollGuard keepPolling_{io_.get_executor()};  // polling never stops the context
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<ScreenDesktopTopologyProvider> topology_;
  std::unique_ptr<platform::AccessibilityBusStatus> bus_;
  std::unique_ptr<platform::X11ScreenCaptureAccess> capture_;
  std::unique_ptr<platform::SettingsApplication> settings_;
  std::unique_ptr<MacOSSystemPermissionProvider> provider_;
  std::unique_ptr<platform::AtspiAccessibilityClient> accessibility_;
  std::shared_ptr<MacOSWindowObservationControllerFactory> factory_;
  std::shared_ptr<TimedPanels> panels_;
  std::shared_ptr<SystemPermissionGuideApplication> guide_;
  std::optional<SystemPermissionRequests> requests_;
  std::vector<SystemPermissionSnapshot> snapshots_;
  std::optional<SystemPermissionRequestFailure> failure_;
};

TEST_F(PermissionGuidePanelDisplayTest, TheRequestLaunchesTheSettingsAndThePanelFollowsTheirWindowUntilItCloses) {
  compose();
  ASSERT_FALSE(HasFatalFailure());
  requests_->promptForAccessibilityTrust();
  EXPECT_EQ(failure_, std::nullopt);
  ASSERT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit)) << "the settings program did not start";
  const auto window = settingsWindow();
  ASSERT_TRUE(window);

  // The panel appears beside the settings window, over its lower right corner.
  ASSERT_TRUE(runUntil([&] { return !panels_->presenters.empty() && panelWindow(*panels_->presenters[0]) != 0; }))
      << "no panel; guide resolving " << guide_->isResolving() << ", request " << guide_->requestID().has_value()
      << ", panels " << panels_->presenters.size() << ", coordinator " << (guide_->coordinator() != nullptr)
      << ", running " << (guide_->coordinator() && guide_->coordinator()->isRunning())
      << ", directives " << (panels_->presenters.empty() ? 0 : panels_->presenters[0]->applied.size());
  TimedPresenter& presenter = *panels_->presenters[0];
  ASSERT_TRUE(runUntil([&] { return serverFrameOf(panelWindow(presenter)) == expectedGuidePanel(managedFrameOf(*window)); }, kWaitLimit))
      << "panel at " << serverFrameOf(panelWindow(presenter)).x << "," << serverFrameOf(panelWindow(presenter)).y << " "
      << serverFrameOf(panelWindow(presenter)).width << "x" << serverFrameOf(panelWindow(presenter)).height
      << " window frame at " << managedFrameOf(*window).x << "," << managedFrameOf(*window).y << " "
      << managedFrameOf(*window).width << "x" << managedFrameOf(*window).height;
  iterateFor(300ms);
  const auto first = screenshot("permission-guide-beside-settings.png");
  EXPECT_TRUE(std::filesystem::exists(first));

  // Moved: the panel follows. The directive the move caused (the controller's event handled at once)
  // returns with the X server already holding the panel at its new frame: the panel waits for the
  // server's answers, not for a later frame. The work of its own for that fits in a frame; the time on
  // the wall adds the X server's turns and, on a loaded machine, the waits for a core, so it is only
  // shown here (bench/owned_panel_frame_bench.cpp judges a panel's frame change against the server).
  ASSERT_TRUE(run("/usr/bin/xdotool", {"windowmove", "--sync", std::to_string(*window), "60", "40"}));
  const ScreenFrame target = expectedGuidePanel(managedFrameOf(*window));
  ASSERT_TRUE(runUntil([&] { return serverFrameOf(panelWindow(presenter)) == target; }, kWaitLimit));
  const auto landed = std::ranges::find_if(presenter.applied, [&](const TimedPresenter::Applied& applied) {
    return applied.onServer == target;
  });
  ASSERT_NE(landed, presenter.applied.end()) << "no directive returned with the panel at its new frame on the X server";
  const auto toPlaced = std::chrono::duration_cast<std::chrono::microseconds>(landed->readAt - landed->at);
  const auto ownTime = std::chrono::duration_cast<std::chrono::microseconds>(landed->ownTime);
  std::cout << "move directive -> panel at its new frame on the X server: " << toPlaced.count() << " us, "
            << ownTime.count() << " us of it the panel's own work\n";
  EXPECT_LT(ownTime, 16ms);
  screenshot("permission-guide-after-move.png");

  // Closed (the program keeps running): the guide ends and the panel goes.
  ASSERT_TRUE(run("/usr/bin/wmctrl", {"-i", "-c", std::to_string(*window)}));
  ASSERT_TRUE(runUntil([&] { return presenter.closed; }, kWaitLimit));
  EXPECT_FALSE(guide_->requestID());
  EXPECT_EQ(presenter.panel().panel(), nullptr);
  const auto& last = presenter.applied.back().directive;
  const auto* hidden = std::get_if<SurfaceVisibility::hidden>(&last.visibility.value);
  ASSERT_NE(hidden, nullptr) << [&] {
    std::ostringstream directives;
    for (const auto& applied : presenter.applied) {
      directives << (applied.directive.visibility.isVisible() ? "visible" : "hidden") << " failure "
                 << (applied.failure ? int(applied.failure->value.index()) : -1) << "; ";
    }
    return directives.str();
  }();
  EXPECT_EQ(hidden->reason, SurfaceHiddenReason::targetUnavailable);
}

}  // namespace
}  // namespace wayfern
