// The application's permissions as composed, on a desktop of the test's own (Xvfb, openbox, the
// accessibility bus): a person presses Allow on the home window's Accessibility gate, the fixture settings
// program opens from its desktop entry, and the guide shows beside its window, follows it, and ends once
// the permission is granted. Screenshots are kept in $CT_PERMISSION_GUIDE_SCREENSHOTS when set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/home/gates/home_permission_gates.hpp"
#include "app/shell/composition/application_permissions.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "platform/child_process.hpp"
#include "platform/main_loop/main_context.hpp"

// Last: Xlib's macros would break the headers above.
#include "app/home_settings/permission_guide/panel/testing/guide_desktop_test_support.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using Authorization = SystemPermissionAuthorization;

using testing::expectedGuidePanel;
using testing::managedFrameOf;
using testing::ScreenFrame;
using testing::serverFrameOf;

// The guide's panel: this process's one mapped window.
unsigned long guidePanelWindow() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WIDGET(g_list_model_get_item(toplevels, index));
    const bool mapped = gtk_widget_get_mapped(window);
    const auto xid = mapped ? gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))) : 0;
    g_object_unref(window);
    if (xid != 0) return xid;
  }
  return 0;
}

class ApplicationPermissionsDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startGuideDesktop(guideDesktop_); }
  static void TearDownTestSuite() { testing::endGuideDesktop(guideDesktop_); }

  void SetUp() override {
    session_ = guideDesktop_.session;
    ASSERT_NE(session_, nullptr);
    report_ = directory_.path() / "report";
    testing::installSettingsFixtureEntry(guideDesktop_, report_);
  }
  void TearDown() override {
    gates_.reset();
    permissions_.reset();
    // The next case's guide looks for one settings window: this case's goes.
    if (const auto window = settingsWindow()) run("/usr/bin/xdotool", {"windowkill", std::to_string(*window)});
    iterateFor(100ms);
    if (HasFailure()) std::cerr << session_->logs();
  }

  // The permissions as the application composes them, with the home window's gates over them; the
  // accessibility state is read from `statusBus` (empty: the session's, whose launcher turns it on).
  void compose(const std::string& statusBus = {}) {
    permissions_ = ApplicationPermissions::create(
        {.mainExecutor = GLibMainContextExecutor{},
         .desktop = testing::x11DesktopOptionsFor(*session_, platform::runOnMainContext),
         .sessionBusAddress = session_->sessionBusAddress(),
         .accessibilityStatusBusAddress = statusBus,
         .settingsDesktopFileID = testing::kSettingsFixtureEntryID,
         .settingsLaunchEnvironment = session_->clientEnvironment(),
         .applicationURI = "file:///usr/share/applications/corvane-talvo.desktop",
         .settingsPresentation = nullptr,
         .settingsExecutor = {},
         .language = {},
         .clock = &clock_,
         .blocking = &blocking_,
         .logEvent = [this](std::string name, TelemetryParameters) { events_.push_back(name); },
         .log = [this](const std::string& line) { logged_.push_back(line); }});
    gates_ = std::make_unique<HomePermissionGates>(HomePermissionGates::Dependencies{
        GLibMainContextExecutor{}, &permissions_->model(), permissions_.get(), &clock_,
        [](std::string, TelemetryParameters) {}});
    permissions_->start();
    ASSERT_TRUE(runUntil([&] { return permissions_->isStarted() && permissions_->accessibilityBus().isSettled(); }));
    ASSERT_NE(permissions_->guide(), nullptr) << (logged_.empty() ? "" : logged_.front());
    gates_->start();
  }
  // What the Allow button of the Accessibility gate does, after the gate was brought up by a gated action.
  void pressAllowOnTheAccessibilityGate() {
    permissions_->model().recordGatedAction(AccessibilityGatedAction::openFromHome);
    ASSERT_EQ(gates_->gate(), HomePermissionGates::Gate::accessibility);
    gates_->authorizeAccessibility();
  }

  // Allow pressed where no launcher answers on the status bus, so trust stays not granted: the settings
  // window the guide goes beside, once its program is up.
  std::optional<unsigned long> allowWithoutALauncher() {
    compose("unix:path=" + (directory_.path() / "no-launcher").string());
    if (HasFatalFailure()) return std::nullopt;
    pressAllowOnTheAccessibilityGate();
    EXPECT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit)) << "the settings program did not start";
    return settingsWindow();
  }
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!done()) {
      if (SteadyClock::now() >= deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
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
  std::optional<unsigned long> settingsWindow() const { return testing::reportedSettingsWindow(report_); }
  void screenshot(const std::string& name) { testing::guideScreenshot(*session_, name, directory_.path(), loop()); }
  bool guideIdle() const {
    const auto& guide = permissions_->guide();
    return !guide->requestID() && !guide->isResolving() && !guide->coordinator();
  }

  static inline testing::GuideDesktop guideDesktop_;  // one per program: GTK opens one display
  platform::testing::DesktopSession* session_ = nullptr;
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path report_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  std::shared_ptr<ApplicationPermissions> permissions_;
  std::unique_ptr<HomePermissionGates> gates_;
  std::vector<std::string> events_;
  std::vector<std::string> logged_;
};

// No launcher answers on the status bus, so trust stays not granted while the person looks at the guide.
TEST_F(ApplicationPermissionsDesktopTest, AllowOpensTheSettingsAndTheGuideFollowsTheirWindowUntilGranted) {
  const auto window = allowWithoutALauncher();
  ASSERT_TRUE(window);
  EXPECT_EQ(permissions_->model().permissionState().requestFailure, std::nullopt);

  ASSERT_TRUE(runUntil([&] { return serverFrameOf(guidePanelWindow()) == expectedGuidePanel(managedFrameOf(*window)); }))
      << "panel at " << serverFrameOf(guidePanelWindow()).x << "," << serverFrameOf(guidePanelWindow()).y;
  iterateFor(300ms);
  screenshot("composed-guide-beside-settings.png");

  // Moved by the person: the panel follows, timed from the window manager having the window at its new
  // place to the X server having the panel at its own.
  ASSERT_TRUE(run("/usr/bin/xdotool", {"windowmove", "--sync", std::to_string(*window), "60", "40"}));
  const auto moved = SteadyClock::now();
  const ScreenFrame target = expectedGuidePanel(managedFrameOf(*window));
  ASSERT_TRUE(runUntil([&] { return serverFrameOf(guidePanelWindow()) == target; }, kWaitLimit));
  const auto followed = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - moved);
  std::cout << "settings window moved -> guide panel at its new frame: " << followed.count() << " us\n";
  iterateFor(300ms);
  screenshot("composed-guide-after-move.png");

  // Granted (the state learns it as from any reading): the guide ends and its panel goes.
  permissions_->model().refreshSystemPermissionSnapshot({Authorization::granted, Authorization::granted});
  EXPECT_TRUE(runUntil([&] { return guideIdle() && guidePanelWindow() == 0; }, kWaitLimit));
  EXPECT_EQ(gates_->pollingState(), PermissionGatePollingState::accessibility(true)) << "the gate shows its success";
  screenshot("composed-guide-after-grant.png");
}

// Quitting while the guide shows: termination ends the guide, then the application lets go of its
// permissions at once, while the guide's observation may still be reading the settings window.
TEST_F(ApplicationPermissionsDesktopTest, QuittingWhileTheGuideShowsEndsItAndLetsGoOfTheDesktopSafely) {
  const auto window = allowWithoutALauncher();
  ASSERT_TRUE(window);
  ASSERT_TRUE(runUntil([&] { return guidePanelWindow() != 0; })) << "the guide never showed";
  // The person moves the window as the application quits, so reads are in flight.
  ASSERT_TRUE(run("/usr/bin/xdotool", {"windowmove", std::to_string(*window), "80", "60"}));
  permissions_->endGuide();
  gates_.reset();
  permissions_.reset();
  iterateFor(1s);
  EXPECT_EQ(guidePanelWindow(), 0u) << "the guide's panel stayed after the application let go of it";
}

// With the session's launcher, Allow turns accessibility on at once: by the time the settings window is
// up the permission is granted, so the guide ends before it shows and the gate shows its success.
TEST_F(ApplicationPermissionsDesktopTest, WhereAllowGrantsAtOnceTheGuideEndsWithoutShowing) {
  compose();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(permissions_->read().accessibility, Authorization::notGranted);
  EXPECT_EQ(permissions_->read().screenCapture, Authorization::granted) << "the display lets windows be captured";
  pressAllowOnTheAccessibilityGate();
  ASSERT_TRUE(runUntil([&] { return permissions_->model().permissionState().snapshot.accessibility == Authorization::granted; }));
  EXPECT_TRUE(guideIdle());
  EXPECT_EQ(gates_->pollingState(), PermissionGatePollingState::accessibility(true));
  EXPECT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit)) << "the settings program did not start";
  iterateFor(500ms);
  EXPECT_EQ(guidePanelWindow(), 0u);
  EXPECT_TRUE(logged_.empty()) << logged_.front();
  EXPECT_TRUE(events_.empty()) << "no request failed";
}

// Without a display the reading and the requests still work; the guide is unavailable and says why.
TEST_F(ApplicationPermissionsDesktopTest, WithoutADisplayRequestsOpenTheSettingsWithoutAGuide) {
  permissions_ = ApplicationPermissions::create({.mainExecutor = GLibMainContextExecutor{},
                                                 .desktop = {},
                                                 .sessionBusAddress = session_->sessionBusAddress(),
                                                 .settingsDesktopFileID = testing::kSettingsFixtureEntryID,
                                                 .settingsLaunchEnvironment = session_->clientEnvironment(),
                                                 .clock = &clock_,
                                                 .blocking = &blocking_,
                                                 .log = [this](const std::string& line) { logged_.push_back(line); }});
  permissions_->start();
  EXPECT_EQ(logged_, std::vector<std::string>{"unavailable: systemPermissionGuide (no X11 display)"});
  EXPECT_EQ(permissions_->guide(), nullptr);
  EXPECT_EQ(permissions_->read().screenCapture, Authorization::notGranted);
  permissions_->promptForScreenCaptureAccess();
  EXPECT_EQ(permissions_->model().permissionState().requestFailure, std::nullopt);
  EXPECT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit)) << "the settings program did not start";
}

}  // namespace
}  // namespace wayfern
