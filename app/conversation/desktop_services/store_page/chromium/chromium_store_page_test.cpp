// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): Debian's chromium,
// started as a person would with a profile of the test's own, shows two windows; the store page, served
// by a loopback HTTPS server, opens as a new tab of exactly the first one, which is not the browser's
// last active window, while the other window keeps its page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/conversation/desktop_services/store_page/macos_conversation_browser_store_opener.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChromium = "/usr/lib/chromium/chromium";
constexpr const char* kExtension = "abcdefghijklmnopabcdefghijklmnop";

class ChromiumStorePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kChromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open(
        {.displayName = session_->displayName(),
         .callTimeout = std::chrono::seconds(2),
         .post = post(),
         .connectionLost = {},
         .sessionNotifications = {session_->sessionBusAddress(), session_->sessionBusAddress(), std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open(
        {session_->sessionBusAddress(), session_->displayName(), post(), desktop_.get(), desktop_.get(), 5s});
    ASSERT_TRUE(client) << client.error();
    accessibility_ = std::move(*client);
    // The application runs in the person's session: Chrome's program started by it finds the display.
    for (const auto& variable : session_->clientEnvironment()) {
      const auto equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    // The page Chrome is handed, from the store's host as the build names it.
    store_.emplace(stand_ins::testServerIdentity(), [](const stand_ins::StandInRequest&) {
      return stand_ins::StandInResponse{
          200, {{"Content-Type", "text/html"}}, "<!doctype html><title>Store fixture</title><h1>The extension</h1>"};
    });
  }

  void TearDown() override {
    chromium_.clear();
    work_.reset();
    runner_.join();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }

  std::string page(const std::string& title) {
    const auto file = profile_.path() / (title + ".html");
    std::ofstream(file) << "<!doctype html><html><head><title>" << title << "</title></head><body><h1>" << title
                        << "</h1></body></html>";
    return "file://" + file.string();
  }

  // chromium with the test's profile, as its wrapper starts it; a second start hands its window to the first.
  void startChromium(const std::vector<std::string>& pages) {
    const testing::ChromiumFolders folders{profile_.path() / "XDG_CONFIG_HOME", profile_.path() / "XDG_DATA_HOME",
                                           profile_.path() / "XDG_CACHE_HOME", userData()};
    for (const auto& folder : {folders.config, folders.data, folders.cache})
      std::filesystem::create_directories(folder);
    // Chromium joins the accessibility bus only when told that assistive technology is on.
    auto chromium = testing::ChromiumUnderTest::start(*session_, folders, {}, {"ACCESSIBILITY_ENABLED=1"}, pages,
                                                      {"--ignore-certificate-errors", "--window-size=900,700"});
    ASSERT_TRUE(chromium);
    chromium_.push_back(std::move(chromium));
  }

  // A folder name with a space, which chromium's one-line argument area leaves ambiguous.
  std::string userData() const { return (profile_.path() / "Chromium Data").string(); }

  // The window whose title holds `title`, once it shows, with its owner.
  std::optional<ConversationBrowserStoreOpenSource> windowTitled(const std::string& title, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto windows = desktop_->copyWindowListDescriptions(true);
      for (const auto& record :
           windows && windows->arrayValue() ? *windows->arrayValue() : platform::RecordValue::Array{}) {
        const auto* name = record.find(platform::window_record_key::name);
        if (!name || !name->textValue() || name->textValue()->find(title) == std::string::npos) continue;
        const auto windowID = record.find(platform::window_record_key::windowNumber)->exactInteger();
        const auto owner = record.find(platform::window_record_key::ownerPID)->exactInteger();
        return ConversationBrowserStoreOpenSource{static_cast<std::uint32_t>(*windowID),
                                                  static_cast<std::int32_t>(*owner), "Chromium",
                                                  "com.google.chrome.for.testing"};
      }
      std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
  }

  std::string titleOf(std::uint32_t windowID) {
    const auto windows = desktop_->copyWindowListDescriptions(true);
    for (const auto& record :
         windows && windows->arrayValue() ? *windows->arrayValue() : platform::RecordValue::Array{}) {
      if (record.find(platform::window_record_key::windowNumber)->exactInteger() != windowID) continue;
      const auto* name = record.find(platform::window_record_key::name);
      return name && name->textValue() ? *name->textValue() : "";
    }
    return "";
  }

  MacOSConversationBrowserStoreOpener opener() {
    platform::ChromeDistribution chromium = platform::chromeForTestingDistribution();
    chromium.executables = {kChromium};
    testingRow_ = chromium;
    return MacOSConversationBrowserStoreOpener(
        clock_,
        {.storeHost = "127.0.0.1:" + std::to_string(store_->port()),
         .extensionStoreIdentifier = kExtension,
         .desktop = [desktop = std::make_shared<const StoreOpenerDesktop>(StoreOpenerDesktop{
                         *desktop_, *desktop_, *desktop_, *desktop_, *accessibility_, blocking_})] { return desktop; },
         .blocking = &blocking_,
         .chromeIdentities = {&platform::googleChromeDistribution(), &testingRow_, true}});
  }

  std::expected<void, ConversationBrowserConnectionSetupFailure> open(
      const ConversationBrowserStoreOpenSource& source) {
    auto route = opener();
    ConversationBrowserStoreOpenContext context{clock_.continuousNow() + 30s, {}};
    auto result = boost::asio::co_spawn(
        io_, route.open({ConversationBrowserStoreOpenTarget::ExactSourceChrome{source}}, std::move(context)),
        boost::asio::use_future);
    if (result.wait_for(40s) != std::future_status::ready) {
      ADD_FAILURE() << "the open never ended";
      return std::unexpected(
          ConversationBrowserConnectionSetupFailure::of(ConversationBrowserConnectionSetupFailure::Case::cancelled));
    }
    return result.get();
  }

  std::unique_ptr<platform::testing::DesktopSession> session_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  std::thread runner_{[this] { io_.run(); }};
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<platform::AccessibilityClient> accessibility_;
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_{2};
  foundation::testing::TemporaryDirectory profile_;
  std::optional<stand_ins::LoopbackHttpsServer> store_;
  std::vector<std::unique_ptr<testing::ChromiumUnderTest>> chromium_;
  platform::ChromeDistribution testingRow_;
};

TEST_F(ChromiumStorePageTest, TheStorePageOpensAsATabOfExactlyTheSourceWindow) {
  startChromium({page("Window A")});
  const auto source = windowTitled("Window A", 60s);
  ASSERT_TRUE(source) << "chromium never showed its first window";
  startChromium({"--new-window", page("Window B")});
  const auto other = windowTitled("Window B", 60s);
  ASSERT_TRUE(other) << "chromium never showed its second window";
  ASSERT_NE(source->windowID, other->windowID);
  ASSERT_EQ(source->processID, other->processID);
  // Chromium's accessibility tree shows its windows a little after the X server does.
  const auto application = accessibility_->applicationElement(source->processID);
  ASSERT_TRUE(foundation::testing::eventually(
      [&] {
        const auto windows = accessibility_->copyAttributeValue(application, "AXWindows");
        const auto listed = windows ? windows->elementArray() : std::nullopt;
        return listed && listed->size() >= 2;
      },
      30s))
      << "chromium's accessibility tree never listed both windows";

  const auto started = std::chrono::steady_clock::now();
  const auto opened = open(*source);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(opened) << opened.error().code() << "; source: " << titleOf(source->windowID)
                      << "; other: " << titleOf(other->windowID) << "; store requests: " << store_->requests().size();
  std::cerr << "the exact-window route took " << took.count() << " ms\n";

  EXPECT_NE(titleOf(source->windowID).find("Store fixture"), std::string::npos) << titleOf(source->windowID);
  EXPECT_NE(titleOf(other->windowID).find("Window B"), std::string::npos) << titleOf(other->windowID);
  // The page once (the browser may ask for its icon besides).
  std::vector<std::string> pages;
  for (const auto& request : store_->requests()) {
    if (request.target != "/favicon.ico") pages.push_back(request.target);
  }
  EXPECT_EQ(pages, std::vector<std::string>{std::string("/detail/corvane-zurirevi/") + kExtension +
                                            "?hl=en&utm_source=ext_sidebar"});
}

}  // namespace
}  // namespace wayfern
