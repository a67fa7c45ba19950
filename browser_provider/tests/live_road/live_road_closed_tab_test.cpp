// A tab's close on the whole road: the connected service with its per-tab owners wired as the entry wires
// them, on the provider in broker mode, the native host chromium started and the stand-in extension. A
// tab with a dialog observer, a developer-log observer and a clipboard bridge is closed through the
// service; all three are released, and a new tab gets its own.
#include <gtest/gtest.h>

#include <array>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"
#include "browser_provider/service/observer_calls/testing/per_tab_holdings.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "browser_provider/tests/live_road/live_road_service.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadClosedTab : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (!HasFatalFailure()) startBrokerWithItsConnection(actorClient_, record_);
    if (!HasFatalFailure()) startService();
  }
  // The service on the broker, its per-tab owners wired as the entry wires them.
  void startService() {
    BrowserServiceSubsystems subsystems;
    closedTabs_ = addPerTabOwners(subsystems);
    service_ = liveRoadService(brokerClientSettings(), package_->team(), std::move(subsystems));
  }
  void TearDown() override {
    service_.reset();
    actorClient_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserPageTarget pageTarget(std::int64_t tab) const {
    return {record_.browserInstanceID, record_.connectionID, tab};
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(std::string_view method,
                                                                        const Json& arguments) {
    return service_->executeCall(method, BrowserProgramJSONValue(arguments), *invocation_, nullptr, nullptr, nullptr);
  }

  // A new tab showing the console page, its load awaited.
  std::int64_t openTab(std::string_view query) {
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html?" + std::string(query));
    int dispatched = 0;
    const auto created = brokerCall(*actorClient_, {record_.browserInstanceID, record_.connectionID}, "tabs",
                                    "create", {JsonObject{{"url", url}}}, dispatched);
    EXPECT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*actorClient_, {record_.browserInstanceID, record_.connectionID}, url);
    EXPECT_TRUE(tab) << "no tab shows " << url;
    return tab.value_or(0);
  }

  // The tab's dialog observer, log observer and clipboard bridge, each started as its call starts it.
  void observe(std::int64_t tab) {
    const Json onTab = JsonObject{{"target", pageTarget(tab).jsonValue()}};
    // The first dialog read starts observation and cannot vouch for a dialog opened before it.
    (void)execute("browser.page.getJsDialog", onTab);
    const auto logs = execute("browser.page.logs", onTab);
    ASSERT_TRUE(logs.has_value()) << failureText(logs.error());
    auto connection =
        service_->connectionCache().acquireCachedConnection({record_.browserInstanceID, record_.connectionID});
    ASSERT_TRUE(connection.has_value()) << failureText(connection.error());
    const auto bridge = closedTabs_->clipboardBridges->ensure(pageTarget(tab), *connection);
    ASSERT_TRUE(bridge.has_value()) << clipboardBridgeFailureText(bridge.error());
  }
  std::array<bool, 3> held(std::int64_t tab) const { return testing::perTabHoldings(*closedTabs_, pageTarget(tab)); }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> actorClient_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::shared_ptr<ClosedTabObservers> closedTabs_;
  std::unique_ptr<ConnectedBrowserService> service_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadClosedTab, AClosedTabsObserversAndBridgeAreReleasedAndANewTabGetsItsOwn) {
  const auto closing = openTab("closing");
  ASSERT_GT(closing, 0);
  observe(closing);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(held(closing), testing::kAllPerTabHeld);
  const auto bridge = closedTabs_->clipboardBridges->find(pageTarget(closing));

  const auto closed = execute("browser.tabs.close", pageTarget(closing).jsonValue());
  ASSERT_TRUE(closed.has_value()) << failureText(closed.error());
  EXPECT_EQ(*closed->find("verification")->find("tabAbsent"), Json(true));
  EXPECT_EQ(held(closing), testing::kNoPerTabHeld);
  EXPECT_TRUE(bridge->closed());
  EXPECT_EQ(bridge->closeFailure(), std::nullopt);

  const auto opened = openTab("opened");
  ASSERT_GT(opened, 0);
  observe(opened);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(held(opened), testing::kAllPerTabHeld);
  EXPECT_NE(closedTabs_->clipboardBridges->find(pageTarget(opened))->bindingName(), bridge->bindingName());
  // The new tab's log observer reads what its page logs.
  int dispatched = 0;
  ASSERT_TRUE(brokerCall(*actorClient_, {record_.browserInstanceID, record_.connectionID}, "debugger", "sendCommand",
                         evaluation(opened, "console.warn('after the close'), true"), dispatched)
                  .result);
  const auto read = firstWithin(kWaitLimit, [&]() -> std::optional<BrowserProgramJSONValue> {
    auto logs = execute("browser.page.logs", JsonObject{{"target", pageTarget(opened).jsonValue()}});
    return logs && !logs->find("logs")->ifArray()->empty() ? std::optional(*logs) : std::nullopt;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->find("logs")->ifArray()->back().findString("message"), "after the close");
}

}  // namespace
}  // namespace browser_provider
