// A program's browser.page.press and browser.page.typeText over the whole road: the page action dispatch
// and the service's typing call on the provider's broker client, the provider in broker mode, chromium with
// the stand-in extension, and the key press page. Each approval is prepared and executed as the service
// runs a page-changing call; a declined one is never executed.
#include <gtest/gtest.h>

#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"
#include "browser_provider/page_actions/dispatch/page_action_dispatch.hpp"
#include "browser_provider/page_operations/type_text/page_operations_text_typing.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/text_typing_call.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadPress : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connections_ = std::make_unique<testing::SingleConnection>(
        std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_), client_);
    actions_->attach(*client_);
    actions_->attach(pageOperationsTextTyping());
  }
  void TearDown() override {
    connections_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  // A tab on the key press page with the element `focused` focused.
  void openPage(const std::string& focused) {
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/key_press.html?focus=" + focused);
    int dispatched = 0;
    const auto created = brokerCall(*client_, target(), "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    ASSERT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*client_, target(), url);
    ASSERT_TRUE(tab) << "no tab shows " << url;
    tabID_ = *tab;
  }
  BrowserConnectionBrokerTarget target() const { return {record_.browserInstanceID, record_.connectionID}; }
  JsonObject pageTarget() const {
    return {{"browserInstanceId", record_.browserInstanceID}, {"connectionId", record_.connectionID},
            {"tabId", tabID_}};
  }

  // The approval the user is shown, prepared as the approval routing prepares it.
  std::expected<BrowserProgramActionApprovalRequest, BrowserProgramFailure> prepare(
      BrowserCallOwner& owner, std::string_view method, const BrowserProgramJSONValue& value) {
    auto approval = owner.prepareApproval(method, value, "subcall-1", *invocation_, *connections_);
    if (!approval) return std::unexpected(std::move(approval.error()));
    EXPECT_TRUE(approval->has_value());
    return approval->value_or(BrowserProgramActionApprovalRequest{});
  }
  // The call executed with what the user approved.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> execute(
      BrowserCallOwner& owner, std::string_view method, const BrowserProgramJSONValue& value,
      const BrowserProgramActionApprovalRequest& approved) {
    return owner.execute(
        BrowserOwnedCall{method, value, invocation_.get(), &approved, nullptr, nullptr, nullptr, *connections_});
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> pressApproved(std::string_view key) {
    const BrowserProgramJSONValue value(
        JsonObject{{"target", pageTarget()}, {"pressTarget", JsonObject{{"kind", "currentFocus"}}}, {"key", key}});
    auto approved = prepare(dispatch_, "browser.page.press", value);
    if (!approved) return std::unexpected(std::move(approved.error()));
    return execute(dispatch_, "browser.page.press", value, *approved);
  }

  // The targets of the form submissions the fixture server received.
  std::vector<std::string> submissions() const {
    std::vector<std::string> targets;
    for (const auto& request : pages_->requests()) {
      if (request.target.starts_with("/pages/done.html")) targets.push_back(request.target);
    }
    return targets;
  }
  std::vector<std::string> submissionsWithin(std::chrono::milliseconds wait) const {
    return firstWithin(wait, [&]() -> std::optional<std::vector<std::string>> {
             auto seen = submissions();
             return seen.empty() ? std::nullopt : std::optional(seen);
           })
        .value_or(std::vector<std::string>{});
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::unique_ptr<testing::SingleConnection> connections_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::shared_ptr<LocatorElementActions> actions_ = std::make_shared<LocatorElementActions>();
  PageActionDispatch dispatch_{
      pageActionEntries(PageActionServices{std::make_shared<foundation::SystemClock>(), actions_})};
  TextTypingCall typing_{actions_};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  std::int64_t tabID_ = 0;
};

TEST_F(LiveRoadPress, AnApprovedEnterSubmitsTheFormAndADeclinedOneSendsNoKey) {
  openPage("query");
  if (HasFatalFailure()) return;
  const BrowserProgramJSONValue value(
      JsonObject{{"target", pageTarget()}, {"pressTarget", JsonObject{{"kind", "currentFocus"}}}, {"key", "Enter"}});
  // Declined: the approval was looked at and shown, and the call never runs.
  auto declined = prepare(dispatch_, "browser.page.press", value);
  ASSERT_TRUE(declined) << failureText(declined.error());
  EXPECT_EQ(declined->method, "browser.page.press");
  EXPECT_NE(declined->message.find("Enter"), std::string::npos) << declined->message;
  EXPECT_EQ(submissionsWithin(1s), std::vector<std::string>{});

  auto pressed = pressApproved("Enter");
  ASSERT_TRUE(pressed) << failureText(pressed.error());
  EXPECT_EQ(*pressed->find("status"), Json("succeeded"));
  EXPECT_EQ(*pressed->find("input")->find("tabActivation"), Json("notDispatched"));
  EXPECT_EQ(submissionsWithin(kWaitLimit), std::vector<std::string>{"/pages/done.html?query=kettle"});
}

TEST_F(LiveRoadPress, AKeyDownThatOpensAnAlertEndsThePressAsOutcomeUnknown) {
  openPage("alerting");
  if (HasFatalFailure()) return;
  auto pressed = pressApproved("Enter");
  ASSERT_FALSE(pressed);
  const auto& innermost = pressed.error().innermostFailure();
  ASSERT_EQ(innermost.kind(), BrowserProgramFailure::Case::outcomeUnknownAfterDispatch) << failureText(pressed.error());
  // The key-down is the event the page may have received; which failure ended it (the dialog's interruption
  // where the tab's page events flow, else the session's deadline) follows the label.
  EXPECT_TRUE(innermost.payloadAs<OperationReasonPayload>().reason.starts_with("Enter.keyDown: "))
      << innermost.payloadAs<OperationReasonPayload>().reason;
  EXPECT_EQ(submissions(), std::vector<std::string>{});
}

TEST_F(LiveRoadPress, TypedTextReachesTheFieldExactlyAndNoLogHoldsIt) {
  openPage("message");
  if (HasFatalFailure()) return;
  const std::string secret = "Gr\xC3\xBC\xC3\x9F" "e Ferntext-7731";
  const BrowserProgramJSONValue value(JsonObject{{"target", pageTarget()}, {"text", secret}});
  auto approved = prepare(typing_, "browser.page.typeText", value);
  ASSERT_TRUE(approved) << failureText(approved.error());
  EXPECT_EQ(approved->message.find("Ferntext"), std::string::npos) << "the approval shows the text";
  auto typed = execute(typing_, "browser.page.typeText", value, *approved);
  ASSERT_TRUE(typed) << failureText(typed.error());
  EXPECT_EQ(*typed->find("textLength"), Json(19));

  auto pressed = pressApproved("Enter");
  ASSERT_TRUE(pressed) << failureText(pressed.error());
  EXPECT_EQ(submissionsWithin(kWaitLimit),
            std::vector<std::string>{"/pages/done.html?message=Gr%C3%BC%C3%9Fe+Ferntext-7731"});
  const auto logs = brokerDiagnostics() + session_->logs();
  EXPECT_EQ(logs.find("Ferntext"), std::string::npos) << logs;
}

}  // namespace
}  // namespace browser_provider
