#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/observer_calls/testing/observed_tabs_broker.hpp"
#include "browser_provider/service/observer_calls/testing/per_tab_holdings.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

// An owner that keeps state per tab: it notes which tabs it was told to forget.
class TabStateRecordingOwner final : public BrowserCallOwner {
 public:
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(const BrowserOwnedCall& call) override {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(call.method)));
  }
  std::expected<std::optional<BrowserProgramActionApprovalRequest>, BrowserProgramFailure> prepareApproval(
      std::string_view, const BrowserProgramJSONValue&, std::string_view, BrowserProgramInvocationContext&,
      BrowserConnectionAcquiring&) override {
    return std::nullopt;
  }
  void forgetClosedTab(const BrowserPageTarget& target) override { forgotten.push_back(target.tabID); }
  std::vector<std::int64_t> forgotten;
};

// The service with the per-tab owners as the entry wires them, on the observed tabs' broker.
struct ServiceWithTabOwners {
  ServiceWithTabOwners() {
    BrowserServiceSubsystems subsystems;
    closedTabs = addPerTabOwners(subsystems);
    closedTabs->tabStateOwners.push_back(tabState);
    BrowserServiceConfiguration configuration;
    configuration.broker = tabs.clientSettings();
    configuration.signingTeamIdentifier = std::string(testing::kAnsweringBrokerTeam);
    service = std::make_unique<ConnectedBrowserService>(std::move(configuration), std::move(subsystems));
  }

  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(std::string_view method,
                                                                        const Json& arguments) {
    return service->executeCall(method, BrowserProgramJSONValue(arguments), *invocation, nullptr, nullptr, nullptr);
  }
  // The tab's dialog and log observers and its clipboard bridge, each started as its calls start it.
  void observe(const BrowserPageTarget& target) {
    tabs.openTab(target);
    const Json onTab = JsonObject{{"target", target.jsonValue()}};
    // The first read of a new observer cannot vouch for a dialog open before it; the observer stays.
    (void)execute("browser.page.getJsDialog", onTab);
    EXPECT_TRUE(execute("browser.page.logs", onTab).has_value());
    auto connection = service->connectionCache().acquireCachedConnection({target.browserInstanceID,
                                                                           target.connectionID});
    ASSERT_TRUE(connection.has_value()) << connection.error().code();
    auto bridge = closedTabs->clipboardBridges->ensure(target, *connection);
    ASSERT_TRUE(bridge.has_value()) << clipboardBridgeFailureText(bridge.error());
  }
  std::array<bool, 3> held(const BrowserPageTarget& target) const {
    return testing::perTabHoldings(*closedTabs, target);
  }

  testing::ObservedTabsBroker tabs{{testing::hostRecord("instance-1", "connection-1", 1)}};
  std::shared_ptr<TabStateRecordingOwner> tabState = std::make_shared<TabStateRecordingOwner>();
  std::shared_ptr<ClosedTabObservers> closedTabs;
  std::unique_ptr<ConnectedBrowserService> service;
  std::unique_ptr<BrowserProgramInvocationContext> invocation = page_state_testing::newInvocationContext();
};

TEST(ClosedTabObservers, ATabsCloseReleasesItsBridgeAndObserversAndANewTabStartsItsOwn) {
  ServiceWithTabOwners under;
  const BrowserPageTarget closing{"instance-1", "connection-1", 7};
  const BrowserPageTarget staying{"instance-1", "connection-1", 8};
  under.observe(closing);
  under.observe(staying);
  const auto bridge = under.closedTabs->clipboardBridges->find(closing);
  ASSERT_EQ(under.held(closing), testing::kAllPerTabHeld);

  const auto closed = under.execute("browser.tabs.close", closing.jsonValue());
  ASSERT_TRUE(closed.has_value()) << closed.error().code() << " "
                                  << foundation::writeJson(closed.error().evidenceJSON()).value_or("");
  EXPECT_EQ(under.held(closing), testing::kNoPerTabHeld);
  EXPECT_TRUE(bridge->closed());
  EXPECT_EQ(under.held(staying), testing::kAllPerTabHeld);
  // What owners keep for the tab in memory goes too (the accessibility revisions), and only for that tab.
  EXPECT_EQ(under.tabState->forgotten, std::vector<std::int64_t>{7});

  const BrowserPageTarget opened{"instance-1", "connection-1", 9};
  under.observe(opened);
  EXPECT_EQ(under.held(opened), testing::kAllPerTabHeld);
  EXPECT_NE(under.closedTabs->clipboardBridges->find(opened)->bindingName(), bridge->bindingName());

  // The service's end uninstalls the bridges left.
  under.service->tearDown();
  EXPECT_EQ(under.closedTabs->clipboardBridges->size(), 0U);
}

}  // namespace
}  // namespace browser_provider
