// The service's tab calls and deferred waits over the whole road: the provider's broker client, the
// provider in broker mode, the native host chromium started and the stand-in extension. A new tab is
// proven by its window's listing, closed and proven gone by the listing of all tabs; a download wait
// registered as a program's deferred call completes when the tab navigates to an attachment.
#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/tabs/new_tab_call.hpp"
#include "browser_provider/service/tabs/tab_close_call.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/service/waits/observed_deferred_waits.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadTabCalls : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connections_ = std::make_unique<testing::SingleConnection>(
        std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_), client_);
  }
  void TearDown() override {
    connections_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  Json connectionArguments() const {
    return JsonObject{{"browserInstanceId", record_.browserInstanceID}, {"connectionId", record_.connectionID}};
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> run(BrowserCallOwner& owner, std::string_view method,
                                                                    const Json& arguments) {
    const BrowserProgramJSONValue value(arguments);
    return owner.execute(BrowserOwnedCall{method, value, nullptr, nullptr, nullptr, nullptr, nullptr, *connections_});
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::unique_ptr<testing::SingleConnection> connections_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
};

TEST_F(LiveRoadTabCalls, ANewTabIsProvenByQueriesAndItsCloseByTheListingOfAllTabs) {
  NewTabCall newTab(std::make_shared<foundation::SystemClock>());
  const auto opened = run(newTab, "browser.tabs.new", connectionArguments());
  ASSERT_TRUE(opened) << opened.error().code();
  const Json& tab = *opened->find("tab");
  EXPECT_EQ(*tab.find("active"), Json(true));
  EXPECT_EQ(*tab.find("pinned"), Json(false));
  const std::string state = *tab.findString("navigationState");
  EXPECT_TRUE(state == "committedAboutBlank" || state == "pendingAboutBlank") << state;
  const Json& target = *opened->find("target");
  const std::int64_t tabID = *target.find("tabId")->ifInteger();

  TabCloseCall closeTab;
  JsonObject closing = *connectionArguments().ifObject();
  closing.emplace("tabId", tabID);
  const auto closed = run(closeTab, "browser.tabs.close", closing);
  ASSERT_TRUE(closed) << closed.error().code();
  EXPECT_EQ(*closed->find("verification")->find("tabAbsent"), Json(true));
  EXPECT_EQ(*closed->find("closedTab")->find("tabId"), Json(tabID));
  // Gone indeed: the browser no longer knows it, and a second close is refused as unavailable.
  const auto again = run(closeTab, "browser.tabs.close", closing);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().innermostFailure().payloadAs<TabCloseFailurePayload>().kind,
            BrowserTabCloseFailureKind::targetTabUnavailable);
}

TEST_F(LiveRoadTabCalls, ADeferredDownloadWaitCompletesWithTheSavedFile) {
  const auto tab = brokerTabShowing(*client_, {record_.browserInstanceID, record_.connectionID},
                                    pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html"));
  ASSERT_TRUE(tab);
  ObservedDeferredWaits waits(client_);
  auto invocation = page_state_testing::newInvocationContext();
  const BrowserPageTarget target{record_.browserInstanceID, record_.connectionID, *tab};
  JsonObject arguments{{"target", target.jsonValue()}, {"timeoutMs", 20'000}};
  const auto completion = waits.registerDeferredWait("browser.downloads.waitFor", BrowserProgramJSONValue(arguments),
                                                     "request-1", *invocation, *connections_);
  ASSERT_TRUE(completion) << completion.error().code();
  // The page leaves for the attachment on its own, as a clicked link would: the command returns at once,
  // while the waiter holds the response.
  const std::string attachment = pages_->url(stand_ins::kFixtureSiteA, "/download/attachment/report.txt");
  int dispatched = 0;
  const auto navigated =
      brokerCall(*client_, {record_.browserInstanceID, record_.connectionID}, "debugger", "sendCommand",
                 evaluation(*tab, "setTimeout(() => { location.href = '" + attachment + "'; }, 0)"), dispatched);
  ASSERT_TRUE(navigated.result) << navigated.errorCode;
  const auto completions =
      firstWithin(kWaitLimit, [&]() -> std::optional<std::vector<BrowserProgramDeferredBrowserCompletion>> {
        auto collected = waits.collectDeferredCompletions(invocation->invocationID());
        return collected.empty() ? std::nullopt : std::optional(std::move(collected));
      });
  ASSERT_TRUE(completions) << "the download wait did not end";
  ASSERT_EQ(completions->size(), 1U);
  EXPECT_EQ(completions->front().requestID, "request-1");
  const auto* item = std::get_if<BrowserProgramJSONValue>(&completions->front().result);
  ASSERT_NE(item, nullptr) << std::get<BrowserProgramFailure>(completions->front().result).code();
  EXPECT_EQ(*item->find("state"), Json("complete"));
  EXPECT_EQ(waits.cancelDeferredWaits(invocation->invocationID()), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
