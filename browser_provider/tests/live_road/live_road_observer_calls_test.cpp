// The service's dialog and developer-log calls over the whole road: the connected service with its
// observer owners on the provider in broker mode, the native host chromium started and the stand-in
// extension, in front of a tab showing the dialogs page. The page is driven by a second client, as the
// user's clicks and the page's own scripts would.
#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/observer_calls/browser_dev_log_calls.hpp"
#include "browser_provider/service/observer_calls/browser_dialog_calls.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "browser_provider/tests/live_road/live_road_service.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadObserverCalls : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(actorClient_, record_);
    if (HasFatalFailure()) return;
    actor_ = std::make_shared<CorvaneZurireviBrowserConnection>(record_, actorClient_);
    const auto framesURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/frames.html");
    const auto tab = brokerTabShowing(*actorClient_, {record_.browserInstanceID, record_.connectionID}, framesURL);
    ASSERT_TRUE(tab) << "no tab shows " << framesURL;
    tab_ = *tab;
    ASSERT_TRUE(actor_->acquireDebuggerLease(tab_, BrowserConnectionClock::now() + kWaitLimit));
    const auto dialogsURL = pages_->url(stand_ins::kFixtureSiteA, "/pages/dialogs.html");
    ASSERT_TRUE(command("Page.navigate", {{"url", dialogsURL}}).result);
    ASSERT_TRUE(firstWithin(kWaitLimit, [&] {
      return evaluate("document.readyState === 'complete' && location.href === '" + dialogsURL + "'") == Json(true)
                 ? std::optional(true)
                 : std::nullopt;
    }));
    BrowserServiceSubsystems subsystems;
    subsystems.ownerFactories[BrowserCallOwnerName::dialogs] = [](const BrowserServiceResources& resources) {
      return std::make_shared<BrowserDialogCalls>(resources.cache, resources.broker);
    };
    subsystems.ownerFactories[BrowserCallOwnerName::developerLogs] = [](const BrowserServiceResources& resources) {
      return std::make_shared<BrowserDevLogCalls>(resources.cache, resources.broker);
    };
    service_ = liveRoadService(brokerClientSettings(), package_->team(), std::move(subsystems));
  }
  void TearDown() override {
    service_.reset();
    if (actor_) (void)actor_->releaseDebuggerLease(tab_, BrowserConnectionClock::now() + kWaitLimit);
    actor_.reset();
    actorClient_.reset();
    LiveRoadFixture::TearDown();
  }

  Json onTheTab(JsonObject more = {}) const {
    more.emplace("target", BrowserPageTarget{record_.browserInstanceID, record_.connectionID, tab_}.jsonValue());
    return more;
  }
  CallAnswer command(std::string_view method, JsonObject parameters) const {
    int dispatched = 0;
    return brokerCall(*actorClient_, {record_.browserInstanceID, record_.connectionID}, "debugger", "sendCommand",
                      {JsonObject{{"tabId", tab_}}, method, std::move(parameters)}, dispatched);
  }
  std::optional<Json> evaluate(std::string_view expression) const {
    int dispatched = 0;
    const auto answer = brokerCall(*actorClient_, {record_.browserInstanceID, record_.connectionID}, "debugger",
                                   "sendCommand", evaluation(tab_, expression), dispatched);
    const auto* result = answer.result ? answer.result->find("result") : nullptr;
    return result != nullptr && result->find("value") != nullptr ? std::optional(*result->find("value")) : std::nullopt;
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(
      std::string_view method, const Json& arguments, const BrowserProgramActionApprovalRequest* approval = nullptr) {
    return service_->executeCall(method, BrowserProgramJSONValue(arguments), *invocation_, approval, nullptr, nullptr);
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> actorClient_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> actor_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::int64_t tab_ = 0;
  std::unique_ptr<ConnectedBrowserService> service_;
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
};

TEST_F(LiveRoadObserverCalls, AProgramReadsAndAnswersAPromptWhileSideEffectsWait) {
  // The first read starts observation and cannot vouch for a dialog opened before it; the second can.
  const auto first = execute("browser.page.getJsDialog", onTheTab());
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().code(), "browserProgram.browserDialogFailed") << failureText(first.error());
  const auto none = execute("browser.page.getJsDialog", onTheTab());
  ASSERT_TRUE(none.has_value()) << failureText(none.error());
  EXPECT_TRUE(none->isNull());

  ASSERT_TRUE(evaluate("askName(), true"));
  const auto dialog = firstWithin(kWaitLimit, [&]() -> std::optional<BrowserProgramJSONValue> {
    auto read = execute("browser.page.getJsDialog", onTheTab());
    return read && !read->isNull() ? std::optional(*read) : std::nullopt;
  });
  ASSERT_TRUE(dialog);
  EXPECT_EQ(*dialog->findString("type"), "prompt");
  EXPECT_EQ(*dialog->findString("message"), "Your name?");

  const auto click = service_->makeApprovalRequest("browser.page.click", onTheTab({{"x", 1}}), "subcall-click",
                                                   *invocation_);
  ASSERT_FALSE(click.has_value());
  EXPECT_EQ(click.error().code(), "browserProgram.browserDialogFailed");
  EXPECT_NE(failureText(click.error()).find("dialog-open-before-side-effect-dispatch"), std::string::npos);

  const Json answer =
      onTheTab({{"dialogId", *dialog->findString("dialogId")}, {"action", "accept"}, {"promptText", "x"}});
  const auto approval = service_->makeApprovalRequest("browser.dialog.respond", BrowserProgramJSONValue(answer),
                                                      "subcall-respond", *invocation_);
  ASSERT_TRUE(approval && approval->has_value()) << failureText(approval.error());
  const auto answered = execute("browser.dialog.respond", answer, &**approval);
  ASSERT_TRUE(answered.has_value()) << failureText(answered.error());
  EXPECT_EQ(*answered->findString("operation"), "dialogRespond");
  EXPECT_EQ(evaluate("document.title"), Json("x"));
}

TEST_F(LiveRoadObserverCalls, ConsoleLinesAreReadThroughTheLogsCall) {
  const auto started = execute("browser.page.logs", onTheTab());
  ASSERT_TRUE(started.has_value()) << failureText(started.error());
  ASSERT_TRUE(evaluate("note('first line'), note('second line'), console.error('broken'), true"));
  const auto read = firstWithin(kWaitLimit, [&]() -> std::optional<BrowserProgramJSONValue> {
    auto logs = execute("browser.page.logs", onTheTab({{"levels", JsonArray{"warn"}}}));
    return logs && logs->find("logs")->ifArray()->size() == 2 ? std::optional(*logs) : std::nullopt;
  });
  ASSERT_TRUE(read);
  const auto& lines = *read->find("logs")->ifArray();
  EXPECT_EQ(*lines[0].findString("message"), "first line");
  EXPECT_EQ(*lines[1].findString("message"), "second line");
  EXPECT_EQ(*lines[1].findString("level"), "warn");
}

}  // namespace
}  // namespace browser_provider
