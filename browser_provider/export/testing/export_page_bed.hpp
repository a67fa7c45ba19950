#pragma once
// For the export tests: one headless chromium per test program that accepts the test authority's
// certificate, the fixture sites over HTTPS, a tab of the test's own, and a private root of its own for
// the exported files. Header only, so GoogleTest is linked once, into the test program.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "browser_provider/export/testing/export_fixture_site.hpp"
#include "browser_provider/export/testing/titled_page_connection.hpp"
#include "browser_provider/export/workspace/workspace_document_export.hpp"
#include "browser_provider/prepared_sessions/frames/testing/test_chromium.hpp"
#include "browser_provider/prepared_sessions/runner/prepared_session_runner.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider::testing {

class ExportPageBed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startTestChromium(false);
    browser_ = testChromiumBrowser();
    ASSERT_NE(browser_, nullptr);
    // The sites present the test authority's certificate, which this browser's profile does not know.
    ASSERT_TRUE(browser_->command("Security.setIgnoreCertificateErrors", foundation::JsonObject{{"ignore", true}}));
    site_ = new ExportFixtureSite(foundation::testing::buildPath("STAND_IN_FIXTURE_PAGES"));
  }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
    stopTestChromium();
    browser_ = nullptr;
  }

  void openTab(const std::string& url) {
    ASSERT_NE(browser_, nullptr);
    chromium_.emplace(*browser_);
    pages_.emplace(*browser_, *chromium_);
    auto tab = pages_->openTab(url);
    ASSERT_TRUE(tab) << tab.error();
    tabID_ = *tab;
  }
  BrowserPageTarget target() const { return BrowserPageTarget{"instance", "connection", tabID_}; }
  ContentExportPlaces places() const {
    return ContentExportPlaces{site_->sites(), platform::ApplicationLocations(platform::Environment::of(
                                                   {{"XDG_RUNTIME_DIR", runtime_.path().string()}}))};
  }
  std::filesystem::path exports() const { return runtime_.path() / "corvane-talvo" / "Browser" / "Exports"; }
  std::size_t exportCount() const {
    std::error_code ignored;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(exports(), ignored), {}));
  }
  // The value of `expression` in the tab's page, in the page's own world.
  foundation::Json evaluateInPage(const std::string& expression) {
    CorvaneZurireviDebuggerPageSession session(*pages_, clock_, target(), CorvaneZurireviPageOperation::inspect,
                                               clock_.now() + std::chrono::seconds(10));
    auto answer = runPrepared(session, [&](CorvaneZurireviDebuggerPageSession& s) {
      return s.sendCommand("Runtime.evaluate", foundation::JsonObject{{"expression", expression},
                                                                      {"returnByValue", true},
                                                                      {"awaitPromise", true}});
    });
    const auto* result = answer ? answer->find("result") : nullptr;
    const auto* value = result != nullptr ? result->find("value") : nullptr;
    EXPECT_NE(value, nullptr) << expression;
    return value != nullptr ? *value : foundation::Json();
  }

  static inline ChromiumDebuggingPipe* browser_ = nullptr;
  static inline ExportFixtureSite* site_ = nullptr;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory runtime_;
  std::optional<ChromiumPageConnection> chromium_;
  std::optional<TitledPageConnection> pages_;
  std::int64_t tabID_ = 0;
};

}  // namespace browser_provider::testing
