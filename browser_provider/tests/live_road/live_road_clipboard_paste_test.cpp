// The clipboard and paste calls on the whole road: the connected service with the page action dispatch and the
// per-tab owners wired as the entry wires them, on the provider in broker mode, the native host chromium
// started and the stand-in extension. A program's clipboard is written and read through a tab's bridge, its
// items pasted into the paste targets page, and a bridge that stopped working is replaced.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/observer_calls/closed_tab_observers.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "browser_provider/tests/live_road/live_road_service.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

Json textItems(const std::string& text) {
  return JsonArray{JsonObject{{"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", text}}}},
                              {"presentation_style", "unspecified"}}};
}

class LiveRoadClipboardPaste : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (!HasFatalFailure()) startBrokerWithItsConnection(actorClient_, record_);
    if (HasFatalFailure()) return;
    BrowserServiceSubsystems subsystems;
    closedTabs_ = addPerTabOwners(subsystems);
    subsystems.owners[BrowserCallOwnerName::pageActionDispatch] = std::make_shared<PageActionDispatch>(
        pageActionEntries(PageActionServices{std::make_shared<foundation::SystemClock>(), nullptr,
                                             [closedTabs = closedTabs_] { return closedTabs->clipboardBridges; }}));
    service_ = liveRoadService(brokerClientSettings(), package_->team(), std::move(subsystems));
  }
  void TearDown() override {
    service_.reset();
    actorClient_.reset();
    LiveRoadFixture::TearDown();
  }

  BrowserConnectionBrokerTarget connection() const { return {record_.browserInstanceID, record_.connectionID}; }
  BrowserPageTarget pageTarget(std::int64_t tab) const {
    return {record_.browserInstanceID, record_.connectionID, tab};
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(std::string_view method,
                                                                        const Json& arguments) {
    return service_->executeCall(method, BrowserProgramJSONValue(arguments), *invocation_, nullptr, nullptr, nullptr);
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> clipboard(std::int64_t tab, std::optional<Json> items) {
    JsonObject arguments{{"operation", items ? "write" : "read"}, {"target", pageTarget(tab).jsonValue()}};
    if (items) arguments.emplace("items", *items);
    return execute("browser.page.clipboard", arguments);
  }

  // A new tab showing `page` of the fixture pages, its load awaited.
  std::int64_t openTab(const std::string& page) {
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/" + page);
    int dispatched = 0;
    const auto created =
        brokerCall(*actorClient_, connection(), "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    EXPECT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*actorClient_, connection(), url);
    EXPECT_TRUE(tab) << "no tab shows " << url;
    return tab.value_or(0);
  }
  // What `expression` comes to in the tab's page, sent while the tab's bridge holds its debugger.
  std::optional<Json> pageValue(std::int64_t tab, const std::string& expression) {
    int dispatched = 0;
    const auto answer =
        brokerCall(*actorClient_, connection(), "debugger", "sendCommand", evaluation(tab, expression), dispatched);
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    const auto* value = result != nullptr ? result->find("value") : nullptr;
    return value != nullptr ? std::optional(*value) : std::nullopt;
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> actorClient_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::shared_ptr<ClosedTabObservers> closedTabs_;
  std::unique_ptr<ConnectedBrowserService> service_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadClipboardPaste, AWriteThenAReadGiveBackTheItemsAndAPasteInsertsThem) {
  const auto tab = openTab("paste_targets.html");
  ASSERT_GT(tab, 0);
  const auto written = clipboard(tab, textItems("from the program"));
  ASSERT_TRUE(written) << failureText(written.error());
  EXPECT_EQ(*written, Json(JsonObject{{"status", "succeeded"},
                                      {"target", pageTarget(tab).jsonValue()},
                                      {"items", nullptr},
                                      {"decisionRequired", false},
                                      {"uncertainty", JsonArray{}},
                                      {"availableNextSteps", JsonArray{}}}));
  const auto read = clipboard(tab, std::nullopt);
  ASSERT_TRUE(read) << failureText(read.error());
  EXPECT_EQ(*read->find("items")->ifArray()->at(0).find("entries")->ifArray()->at(0).findString("text"),
            "from the program");

  ASSERT_TRUE(pageValue(tab, "notes.focus(), notes.setSelectionRange(2, 2), true"));
  const Json pasteArguments = JsonObject{
      {"target", pageTarget(tab).jsonValue()}, {"clipboardItems", textItems("pasted")}, {"richTextFallback", false}};
  const auto pasted = execute("browser.page.paste", pasteArguments);
  ASSERT_TRUE(pasted) << failureText(pasted.error());
  EXPECT_EQ(*pasted->findString("operation"), "paste");
  EXPECT_EQ(pasted->findString("operationDigest")->size(), 64U);
  EXPECT_EQ(pageValue(tab, "notes.value + '|' + pasteLog.length"), Json("abpasted|1"));

  // Only the call itself reaches the page's clipboard: afterwards the bridge is closed to the page again.
  EXPECT_EQ(closedTabs_->clipboardBridges->find(pageTarget(tab))->isOpenForCall(), false);
  // The exact key set holds before anything reaches the tab.
  const auto extra = execute("browser.page.paste", JsonObject{{"target", pageTarget(tab).jsonValue()},
                                                              {"clipboardItems", textItems("x")},
                                                              {"richTextFallback", false},
                                                              {"mode", "plain"}});
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error(), BrowserProgramFailure::workerProtocolViolation("paste fields invalid"));
}

TEST_F(LiveRoadClipboardPaste, AClosedBridgeIsReplacedAndATabsCloseRemovesIt) {
  const auto tab = openTab("paste_targets.html");
  ASSERT_GT(tab, 0);
  ASSERT_TRUE(clipboard(tab, textItems("first")));
  const auto first = closedTabs_->clipboardBridges->find(pageTarget(tab));
  ASSERT_TRUE(first);
  // Closed behind the table's back, as a failed cleanup leaves a bridge: the next call installs a new one.
  EXPECT_EQ(first->uninstall(false), std::nullopt);
  const auto read = clipboard(tab, std::nullopt);
  ASSERT_TRUE(read) << failureText(read.error());
  const auto second = closedTabs_->clipboardBridges->find(pageTarget(tab));
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_NE(second->bindingName(), first->bindingName());
  EXPECT_EQ(closedTabs_->clipboardBridges->size(), 1U);
  EXPECT_EQ(pageValue(tab, "typeof window['" + second->bindingName() + "'] + ',' + typeof window['" +
                               first->bindingName() + "']"),
            Json("function,undefined"));

  const auto closed = execute("browser.tabs.close", pageTarget(tab).jsonValue());
  ASSERT_TRUE(closed) << failureText(closed.error());
  EXPECT_EQ(closedTabs_->clipboardBridges->size(), 0U);
  EXPECT_TRUE(second->closed());
}

TEST_F(LiveRoadClipboardPaste, CallsFromSeveralThreadsShareOneBridgePerTab) {
  const std::int64_t tabs[] = {openTab("paste_targets.html?one"), openTab("paste_targets.html?two")};
  ASSERT_GT(tabs[0], 0);
  ASSERT_GT(tabs[1], 0);
  std::vector<std::string> failures(4);
  std::vector<std::thread> callers;
  for (std::size_t caller = 0; caller < failures.size(); ++caller) {
    callers.emplace_back([&, caller] {
      for (int round = 0; round < 3 && failures[caller].empty(); ++round) {
        const auto tab = tabs[(caller + static_cast<std::size_t>(round)) % 2];
        auto outcome = round % 2 == 0 ? clipboard(tab, textItems("caller " + std::to_string(caller)))
                                      : clipboard(tab, std::nullopt);
        if (!outcome) failures[caller] = failureText(outcome.error());
      }
    });
  }
  for (auto& caller : callers) caller.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(closedTabs_->clipboardBridges->size(), 2U);
}

}  // namespace
}  // namespace browser_provider
