// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): Debian's chromium
// shows a page, and the stand-in provider asks the turn-source service over its socket which window the
// turn came from; the answer carries the Chrome window evidence the X server and chromium's accessibility
// tree give of that very window.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <fstream>
#include <iostream>
#include <thread>

#include "app/browser_integration/display_tests/chromium_under_test.hpp"
#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/testing/turn_source_client_run.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr const char* kPageTitle = "Turn source page";

class ChromiumTurnSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = platform::testing::DesktopSession::start();
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto desktop = platform::X11Desktop::open({.displayName = session_->displayName(),
                                               .callTimeout = std::chrono::seconds(2),
                                               .post = post(),
                                               .connectionLost = {},
                                               .sessionNotifications = {session_->sessionBusAddress(),
                                                                        session_->sessionBusAddress(), std::nullopt}});
    ASSERT_TRUE(desktop) << desktop.error().describe();
    desktop_ = std::move(*desktop);
    auto client = platform::AtspiAccessibilityClient::open({session_->sessionBusAddress(), session_->displayName(), post(),
                                                            desktop_.get(), desktop_.get(), std::chrono::seconds(5)});
    ASSERT_TRUE(client) << client.error();
    accessibility_ = std::move(*client);
    ::chmod(root_.path().c_str(), 0700);
  }
  void TearDown() override {
    if (service_) service_->stop();
    chromium_.reset();
    work_.reset();
    runner_.join();
    if (HasFailure() && session_) std::cerr << session_->logs();
  }

  platform::MainContextPost post() {
    return [this](std::function<void()> work) { boost::asio::post(io_, std::move(work)); };
  }

  // Chromium showing a page of its own, with a profile and XDG folders in the test's directory.
  void startChromium() {
    const auto page = profile_.path() / "page.html";
    std::ofstream(page) << "<!doctype html><html><head><title>" << kPageTitle << "</title></head><body>"
                        << "<h1>Where did this turn come from?</h1></body></html>";
    const testing::ChromiumFolders folders{profile_.path() / "XDG_CONFIG_HOME", profile_.path() / "XDG_DATA_HOME",
                                           profile_.path() / "XDG_CACHE_HOME"};
    for (const auto& folder : {folders.config, folders.data, folders.cache}) {
      std::filesystem::create_directories(folder);
    }
    // Chromium joins the accessibility bus only when told that assistive technology is on.
    chromium_ = testing::ChromiumUnderTest::start(*session_, folders, {}, {"ACCESSIBILITY_ENABLED=1"},
                                                  {"file://" + page.string()}, {"--window-size=900,700"});
    ASSERT_TRUE(chromium_);
  }

  // The window of the page as the X server lists it, once its title shows.
  std::optional<BrowserTurnSource> pageWindow(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto windows = desktop_->copyWindowListDescriptions(true);
      for (const auto& record : windows && windows->arrayValue() ? *windows->arrayValue() : platform::RecordValue::Array{}) {
        const auto* name = record.find(platform::window_record_key::name);
        if (!name || !name->textValue() || name->textValue()->find(kPageTitle) == std::string::npos) continue;
        const auto windowID = record.find(platform::window_record_key::windowNumber)->exactInteger();
        const auto owner = record.find(platform::window_record_key::ownerPID)->exactInteger();
        return BrowserTurnSource{foundation::Uuid::random().lowercaseText(), static_cast<std::uint32_t>(*windowID),
                                 static_cast<std::int32_t>(*owner), "Chromium", "chromium"};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
  }

  void startService(const BrowserTurnSource& source) {
    MacOSBrowserTurnSourceServiceConfiguration configuration;
    configuration.resolver = [source](std::string, std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
      co_return BrowserTurnSourceResolution::available(source);
    };
    configuration.generation = foundation::Uuid::random();
    configuration.codeIdentity = testing::clientIdentityCheck(manifests_.path(), testing::ClientListing::provider);
    configuration.taskExecutor = io_.get_executor();
    // As the application composes it: made before the desktop it maps on is open.
    mapping_ = std::make_shared<ChromeWindowMapping>(clock_);
    configuration.chromeWindowMapping = mapping_;
    configuration.blocking = std::make_shared<foundation::BlockingExecutor>(1);
    service_ = std::make_shared<MacOSBrowserTurnSourceService>(std::move(configuration));
    endpoint_ = service_->start(root_.path()).value();
  }

  // The evidence of the source's window, asked over the socket (once at least) until chromium's tree has it.
  JsonObject evidenceOverTheSocket(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    JsonObject evidence;
    for (;;) {
      const auto lines = testing::runTurnSourceClient(endpoint_.socketPath, endpoint_.hostNonce,
                                                      {"hello", "read", "resolve", "thread", "turn", "read"});
      if (lines.size() < 2 || lines[1].rfind("frame ", 0) != 0) return {};
      const auto answer = foundation::readJson(lines[1].substr(6));
      evidence = *answer->find("source")->find("chromeWindowEvidence")->ifObject();
      // The page's document joins chromium's accessibility tree a little after its window.
      if (evidence.at("status") == Json("observed") && evidence.at("url") != Json("")) return evidence;
      if (std::chrono::steady_clock::now() >= deadline) return evidence;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  std::unique_ptr<platform::testing::DesktopSession> session_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{io_.get_executor()};
  std::thread runner_{[this] { io_.run(); }};
  std::shared_ptr<platform::X11Desktop> desktop_;
  std::shared_ptr<platform::AccessibilityClient> accessibility_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory profile_;
  foundation::testing::TemporaryDirectory root_;
  foundation::testing::TemporaryDirectory manifests_;
  std::unique_ptr<testing::ChromiumUnderTest> chromium_;
  std::shared_ptr<ChromeWindowMapping> mapping_;
  std::shared_ptr<MacOSBrowserTurnSourceService> service_;
  BrowserTurnSourceEndpoint endpoint_;
};

TEST_F(ChromiumTurnSourceTest, TheProviderLearnsTheChromiumWindowATurnCameFrom) {
  startChromium();
  const auto source = pageWindow(std::chrono::seconds(60));
  ASSERT_TRUE(source) << "chromium never showed the page";
  startService(*source);
  // Until the desktop is open the window cannot be mapped; the same service maps it once it is.
  const auto unopened = evidenceOverTheSocket(std::chrono::seconds(0));
  EXPECT_EQ(unopened.at("status"), Json("sourceWindowMetadataUnavailable")) << *foundation::writeJson(Json(unopened));
  mapping_->open(accessibility_, desktop_);

  const auto evidence = evidenceOverTheSocket(std::chrono::seconds(60));
  ASSERT_FALSE(evidence.empty()) << "the service gave no answer";
  ASSERT_EQ(evidence.at("status"), Json("observed")) << *foundation::writeJson(Json(evidence));
  EXPECT_NE(evidence.at("title").ifString()->find(kPageTitle), std::string::npos);
  EXPECT_EQ(evidence.at("url"), Json("file://" + (profile_.path() / "page.html").string()));
  // The lone window of its place, showing the one page.
  EXPECT_EQ(evidence.at("urlUniqueInGeometryGroup"), Json(true));
  const auto& native = evidence.at("nativeWindow");
  EXPECT_EQ(*native.find("status"), Json("observed"));
  EXPECT_EQ(*native.find("nativeWindowID"), Json(source->windowID));
  EXPECT_EQ(*native.find("processID"), Json(source->processID));
  EXPECT_EQ(evidence.at("retainedObservation"),
            Json(JsonObject{{"status", "unavailable"}, {"reason", "retainedObservationReaderUnavailable"}}));
  std::cerr << "evidence: " << *foundation::writeJson(Json(evidence)) << "\n";
}

}  // namespace
}  // namespace wayfern
