// The permission provider and the settings window resolver against a real desktop: the accessibility
// bus of a session of the test's own, the fixture settings program launched through its desktop entry,
// and the window manager's active window and on-screen order.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/home_settings/system_permissions/macos_system_permission_provider.hpp"
#include "app/home_settings/system_permissions/macos_system_settings_window_resolver.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/file_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/desktop/permissions/accessibility_bus_status.hpp"
#include "platform/desktop/permissions/frontmost_application.hpp"
#include "platform/desktop/permissions/settings_application.hpp"
#include "platform/desktop/permissions/x11_screen_capture_access.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Failure = MacOSSystemSettingsWindowResolutionFailure;
using Authorization = SystemPermissionAuthorization;

constexpr const char* kEntryID = "org.corvane.SettingsFixture.desktop";
constexpr const char* kIdentity = "org.corvane.SettingsFixture";

class SystemPermissionsDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dataHome_ = new foundation::testing::TemporaryDirectory();
    std::filesystem::create_directories(dataHome_->path() / "applications");
    // Before GIO first reads the data folders; nothing else of this program looks at them.
    ::setenv("XDG_DATA_HOME", dataHome_->path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete dataHome_;
    dataHome_ = nullptr;
  }

  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    const platform::MainContextPost post = [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
    auto desktop = platform::X11Desktop::open(testing::x11DesktopOptionsFor(*session_, post));
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    report_ = directory_.path() / "report";
  }
  void TearDown() override {
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The fixture's desktop entry, starting it with `arguments`; `more` is added to the entry as it stands.
  void installEntry(const std::string& arguments, const std::string& more = "",
                    const std::string& program = foundation::testing::buildPath("STAND_IN_SETTINGS_FIXTURE_PATH")) {
    std::ofstream(dataHome_->path() / "applications" / kEntryID)
        << "[Desktop Entry]\nType=Application\nName=Accessibility Settings\nExec=" << program << " --report "
        << report_.string() << " " << arguments << "\n" << more;
  }
  platform::SettingsApplication settingsApplication(std::optional<std::string> entry = kEntryID) {
    return platform::SettingsApplication(std::move(entry), session_->clientEnvironment());
  }
  // Runs the main context and the desktop's handlers until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      io_.run_one_for(10ms);
    }
    return true;
  }
  std::string reportText() const {
    std::ifstream file(report_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  std::optional<std::expected<WindowIdentity, Failure>> resolve(platform::SettingsApplication& settings) {
    auto front = std::make_shared<platform::DesktopFrontmostApplication>(*desktop_, *desktop_, settings);
    CGWindowOrderQuery order(io_.get_executor(), blockingAccessibilityCallLanes(pool_)(), desktop_, clock_);
    MacOSSystemSettingsWindowResolver resolver(*MacOSSystemSettingsWindowResolverConfiguration::make(3s, 50ms), order,
                                               PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel(),
                                               front, blockingAccessibilityCallLanes(pool_)(),
                                               settings.bundleIdentifier(), clock_);
    std::optional<std::expected<WindowIdentity, Failure>> result;
    boost::asio::co_spawn(io_, resolver.resolveSettingsWindow(), [&](std::exception_ptr error, auto value) {
      if (error) std::rethrow_exception(error);
      result = std::move(value);
    });
    runUntil([&] { return result.has_value(); }, kWaitLimit);
    return result;
  }

  static inline foundation::testing::TemporaryDirectory* dataHome_ = nullptr;
  foundation::testing::TemporaryDirectory directory_;
  std::filesystem::path report_;
  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  // The window list's reads; they end before the desktop goes.
  foundation::BlockingExecutor pool_;
};

TEST_F(SystemPermissionsDesktopTest, TrustIsTheAccessibilityBusEnabledAndTheRequestEnablesItAndOpensTheSettings) {
  platform::AccessibilityBusStatus bus(session_->sessionBusAddress());
  platform::X11ScreenCaptureAccess capture(session_->displayName());
  installEntry("--windows 1");
  auto settings = settingsApplication();
  MacOSSystemPermissionProvider provider(bus, capture, settings);
  ASSERT_TRUE(runUntil([&] { return bus.isSettled(); }));
  EXPECT_EQ(provider.currentSnapshot(), (SystemPermissionSnapshot{Authorization::notGranted, Authorization::granted}));

  const auto requested = provider.requestAccessibilityTrust();
  ASSERT_TRUE(requested) << int(requested.error());
  EXPECT_TRUE(runUntil([&] { return provider.currentSnapshot().accessibility == Authorization::granted; }));
  EXPECT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit)) << "the settings program did not start";
}

// The snapshot is read on the main thread whenever the state may have changed: the capture check
// answers there from the reading made at construction, without waiting for the display.
TEST_F(SystemPermissionsDesktopTest, TheCaptureCheckAnswersWithoutWaitingForTheDisplay) {
  platform::X11ScreenCaptureAccess capture(session_->displayName());
  session_->pauseDisplayServer();
  const auto start = std::chrono::steady_clock::now();
  const bool possible = capture.preflight();
  const auto took = std::chrono::steady_clock::now() - start;
  session_->resumeDisplayServer();
  EXPECT_TRUE(possible);
  EXPECT_LT(took, 100ms) << "the check waited for the display";
}

TEST_F(SystemPermissionsDesktopTest, RequestsWithoutUsableSettingsOrBusSayWhy) {
  platform::AccessibilityBusStatus unreachable("unix:path=" + (directory_.path() / "no-bus").string());
  platform::X11ScreenCaptureAccess noDisplay("");
  ASSERT_TRUE(runUntil([&] { return unreachable.isSettled(); }));
  EXPECT_FALSE(unreachable.requestEnable());

  auto unconfigured = settingsApplication(std::nullopt);
  MacOSSystemPermissionProvider withoutSettings(unreachable, noDisplay, unconfigured);
  EXPECT_EQ(withoutSettings.currentSnapshot(),
            (SystemPermissionSnapshot{Authorization::notGranted, Authorization::notGranted}));
  EXPECT_EQ(withoutSettings.requestAccessibilityTrust(),
            std::unexpected(SystemPermissionRequestFailure::accessibilitySettingsURLUnavailable));
  EXPECT_EQ(withoutSettings.requestScreenCaptureAccess(),
            std::unexpected(SystemPermissionRequestFailure::screenCaptureSettingsURLUnavailable));

  // An entry whose program is not installed is no settings application.
  installEntry("", "", "/nonexistent/settings");
  auto uninstalled = settingsApplication();
  MacOSSystemPermissionProvider withUninstalledSettings(unreachable, noDisplay, uninstalled);
  EXPECT_EQ(withUninstalledSettings.requestAccessibilityTrust(),
            std::unexpected(SystemPermissionRequestFailure::accessibilitySettingsURLUnavailable));

  // One the desktop cannot start: its working folder does not exist.
  installEntry("", "Path=" + (directory_.path() / "no-folder").string() + "\n");
  auto broken = settingsApplication();
  MacOSSystemPermissionProvider withBrokenSettings(unreachable, noDisplay, broken);
  EXPECT_EQ(withBrokenSettings.requestAccessibilityTrust(),
            std::unexpected(SystemPermissionRequestFailure::accessibilitySettingsOpenRejected));
  EXPECT_EQ(withBrokenSettings.requestScreenCaptureAccess(),
            std::unexpected(SystemPermissionRequestFailure::screenCaptureSettingsOpenRejected));
}

TEST_F(SystemPermissionsDesktopTest, ResolverFindsTheSettingsWindowOnceTheApplicationIsInFront) {
  installEntry("--windows 1");
  auto settings = settingsApplication();
  const auto launched = settings.open();
  ASSERT_TRUE(launched);
  ASSERT_TRUE(launched->processID);
  const auto resolved = resolve(settings);
  ASSERT_TRUE(resolved);
  ASSERT_TRUE(*resolved) << "failure case " << (*resolved).error().value.index();
  EXPECT_EQ((*resolved)->processID, *launched->processID);
  EXPECT_NE(reportText().find("window " + std::to_string((*resolved)->windowID) + "\n"), std::string::npos)
      << reportText();
}

// With looks a whole time-out apart, only the desktop's notice that the settings application came to
// the front can bring the look that finds its window in time.
TEST_F(SystemPermissionsDesktopTest, ResolverLooksAsTheSettingsApplicationComesToTheFront) {
  installEntry("--windows 1");
  auto settings = settingsApplication();
  auto front = std::make_shared<platform::DesktopFrontmostApplication>(*desktop_, *desktop_, settings);
  CGWindowOrderQuery order(io_.get_executor(), blockingAccessibilityCallLanes(pool_)(), desktop_, clock_);
  MacOSSystemSettingsWindowResolver resolver(*MacOSSystemSettingsWindowResolverConfiguration::make(10s, 10s), order,
                                             PermissionGuideWindowSelectionPolicy::forDesktopNormalWindowLevel(),
                                             front, blockingAccessibilityCallLanes(pool_)(), settings.bundleIdentifier(),
                                             clock_, desktop_.get());
  std::optional<std::expected<WindowIdentity, Failure>> result;
  boost::asio::co_spawn(io_, resolver.resolveSettingsWindow(), [&](std::exception_ptr error, auto value) {
    if (error) std::rethrow_exception(error);
    result = std::move(value);
  });
  io_.poll();
  ASSERT_FALSE(result) << "the first look found no settings application in front";
  const auto launched = settings.open();
  ASSERT_TRUE(launched && launched->processID);
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }, 9s)) << "no look came before the interval's";
  ASSERT_TRUE(*result) << "failure case " << (*result).error().value.index();
  EXPECT_EQ((*result)->processID, *launched->processID);
}

TEST_F(SystemPermissionsDesktopTest, ResolverTimesOutWhenTheSettingsApplicationNeverComesToTheFront) {
  installEntry("--windows 1");
  auto settings = settingsApplication();
  const auto started = std::chrono::steady_clock::now();
  const auto resolved = resolve(settings);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, std::unexpected(Failure::settingsApplicationDidNotActivate{kIdentity}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(SystemPermissionsDesktopTest, ResolverReportsTheSettingsApplicationInFrontWithoutAnOrdinaryWindow) {
  installEntry("--modal");
  auto settings = settingsApplication();
  const auto launched = settings.open();
  ASSERT_TRUE(launched && launched->processID);
  ASSERT_TRUE(foundation::testing::waitForFileContaining(report_, "ready", kWaitLimit));
  const auto resolved = resolve(settings);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, std::unexpected(Failure::settingsWindowUnavailable{*launched->processID}));
}

}  // namespace
}  // namespace wayfern
