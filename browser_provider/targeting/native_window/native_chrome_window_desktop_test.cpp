// The source window resolved on a desktop of the test's own: Debian's chromium shows a window under Xvfb
// and openbox, the X server names its owner, and the identity policies look at the running program.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

#include "browser_provider/targeting/native_window/browser_native_chrome_window.hpp"
#include "browser_provider/targeting/native_window/chrome_identity_policy.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/browser_installation/testing/running_chromium.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;
namespace windowKeys = platform::window_record_key;

class NativeChromeWindowDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::debianChromiumInstalled()) GTEST_SKIP() << "Debian's chromium is not installed";
    auto session = platform::testing::DesktopSession::start({.accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop =
        platform::X11Desktop::open({session_->displayName(), 2s, posted_.poster(), {}, {"", "", std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
  }
  void TearDown() override {
    chromium_.reset();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  // The normal-layer window chromium's main process owns, as the window list shows it.
  std::optional<platform::RecordValue> chromiumWindow() {
    std::optional<platform::RecordValue> found;
    posted_.runUntil(
        [&] {
          const auto list = desktop_->copyWindowListDescriptions(false);
          for (const auto& record : list && list->arrayValue() ? *list->arrayValue() : platform::RecordValue::Array{}) {
            const auto* owner = record.find(windowKeys::ownerPID);
            const auto* layer = record.find(windowKeys::layer);
            if (owner != nullptr && owner->integerValue() == chromium_->process() && layer != nullptr &&
                layer->integerValue() == 0) {
              found = record;
            }
          }
          return found.has_value();
        },
        30s);
    return found;
  }

  BrowserWindowListSnapshot windowList() {
    return [this] { return desktop_->copyWindowListDescriptions(false); };
  }

  foundation::testing::TemporaryDirectory profile_;
  platform::testing::PostedWork posted_;
  std::unique_ptr<platform::testing::DesktopSession> session_;
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::unique_ptr<platform::testing::RunningChromium> chromium_;
};

TEST_F(NativeChromeWindowDesktop, ResolvesChromiumsWindowWithTheOwnerTheServerNames) {
  chromium_ = std::make_unique<platform::testing::RunningChromium>(
      profile_.path(), platform::testing::ChromiumDisplay::shown, session_->clientEnvironment());
  const auto window = chromiumWindow();
  ASSERT_TRUE(window) << "no window of chromium's main process";
  BrowserCompanionTurnSource source;
  source.sourceKind = "companionWindow";
  source.nativeWindowID = static_cast<std::uint32_t>(*window->find(windowKeys::windowNumber)->integerValue());
  source.processIdentifier = chromium_->process();
  source.bundleIdentifier = std::string(platform::kChromeForTestingBundleIdentifier);

  const auto development = platform::Environment::of({{"CORVANE_TALVO_BROWSER_SERVICE_ENVIRONMENT", "development"}});
  const auto testingPolicy = chromeIdentityVerifier({.developmentPolicyBuilt = true}, development);
  const auto resolved = BrowserNativeChromeWindow::resolve(source, testingPolicy, windowList());
  ASSERT_TRUE(resolved) << foundation::caseName(resolved.error());
  EXPECT_EQ(resolved->chromeIdentityPolicy, "developmentChromeForTestingAdHoc");
  EXPECT_EQ(resolved->bounds, platform::rectFromBoundsRecord(*window->find(windowKeys::bounds)));
  EXPECT_GT(resolved->bounds.width, 0);
  EXPECT_FALSE(resolved->requiresContentMatch);

  // Chromium's program passes the distributed row's checks when it takes that row's place.
  source.bundleIdentifier = std::string(platform::kGoogleChromeBundleIdentifier);
  const auto distributed = chromeIdentityVerifier({.distributed = &platform::testing::chromiumAsDistributedChrome()},
                                                  platform::Environment::of({}));
  EXPECT_EQ(BrowserNativeChromeWindow::resolve(source, distributed, windowList())->chromeIdentityPolicy,
            "googleDeveloperID");

  // A window number the server does not list, and the window claimed for another process.
  auto gone = source;
  gone.nativeWindowID = 0xFFFFFFF0u;
  EXPECT_EQ(BrowserNativeChromeWindow::resolve(gone, distributed, windowList()).error(),
            BrowserNativeChromeWindowFailure::sourceWindowUnavailable);
  const auto anyProcess = [](std::int32_t,
                             std::string_view) -> std::expected<std::string, BrowserNativeChromeWindowFailure> {
    return std::string("googleDeveloperID");
  };
  auto claimed = source;
  claimed.processIdentifier = chromium_->process() + 100000;
  EXPECT_EQ(BrowserNativeChromeWindow::resolve(claimed, anyProcess, windowList()).error(),
            BrowserNativeChromeWindowFailure::sourceWindowOwnerMismatch);
}

}  // namespace
}  // namespace browser_provider
