#pragma once
// For the live road tests that drive one fixture page through the provider in broker mode: the broker with its
// connection, the service's view of it, a tab on the page once loaded, and the page's values read between calls.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"

namespace browser_provider::live_road {

class LiveRoadBrokerTab : public LiveRoadFixture {
 protected:
  // The broker started and `page` of site-a open and loaded in a tab of its own.
  void openBrokerTab(const std::string& page) {
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connection_ = std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_);
    connections_ = std::make_unique<testing::SingleConnection>(connection_, client_);
    showInNewTab(pages_->url(stand_ins::kFixtureSiteA, page));
  }
  // `url` open and loaded in a new tab of the started broker's connection, which becomes the test's tab.
  void showInNewTab(const std::string& url) {
    int dispatched = 0;
    const auto created = brokerCall(*client_, brokerTarget(), "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    ASSERT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*client_, brokerTarget(), url);
    ASSERT_TRUE(tab) << "no tab shows " << url;
    tabID_ = *tab;
    // The page has its handlers once it is loaded.
    ASSERT_TRUE(firstWithin(kWaitLimit, [&]() -> std::optional<bool> {
      return pageValue("document.readyState") == Json("complete") ? std::optional(true) : std::nullopt;
    }));
  }
  void TearDown() override {
    connections_.reset();
    connection_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget brokerTarget() const { return {record_.browserInstanceID, record_.connectionID}; }
  BrowserPageTarget pageTarget() const { return {record_.browserInstanceID, record_.connectionID, tabID_}; }

  // What `expression` gives in the page, read under a lease of its own between the calls.
  Json pageValue(std::string_view expression) const {
    const auto deadline = BrowserConnectionClock::now() + kWaitLimit;
    if (!connection_->acquireDebuggerLease(tabID_, deadline)) return Json("<no lease>");
    int dispatched = 0;
    const auto answer =
        brokerCall(*client_, brokerTarget(), "debugger", "sendCommand", evaluation(tabID_, expression), dispatched);
    (void)connection_->releaseDebuggerLease(tabID_, deadline);
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    const auto* value = result != nullptr ? result->find("value") : nullptr;
    return value != nullptr ? *value : Json();
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  std::unique_ptr<testing::SingleConnection> connections_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::int64_t tabID_ = 0;
};

}  // namespace browser_provider::live_road
