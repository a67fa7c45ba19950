// A program's browser.locator.setChecked over the whole road: the service's call and the locator engine on
// the provider's broker client, the provider in broker mode, chromium with the stand-in extension, and the
// checked controls fixture page. The approval is prepared and executed as the service runs it.
#include <gtest/gtest.h>

#include "browser_provider/locator/element_actions_service/locator_element_actions.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/service/element_calls/set_checked_call.hpp"
#include "browser_provider/service/testing/single_connection.hpp"
#include "browser_provider/tests/live_road/live_road_fixture.hpp"

namespace browser_provider {
namespace {

using namespace live_road;

class LiveRoadSetChecked : public LiveRoadFixture {
 protected:
  void SetUp() override {
    LiveRoadFixture::SetUp();
    if (HasFatalFailure()) return;
    startBrokerWithItsConnection(client_, record_);
    if (HasFatalFailure()) return;
    connections_ = std::make_unique<testing::SingleConnection>(
        std::make_shared<CorvaneZurireviBrowserConnection>(record_, client_), client_);
    actions_->attach(*client_);
    const BrowserConnectionBrokerTarget target{record_.browserInstanceID, record_.connectionID};
    const auto url = pages_->url(stand_ins::kFixtureSiteA, "/pages/checked_controls.html");
    int dispatched = 0;
    const auto created = brokerCall(*client_, target, "tabs", "create", {JsonObject{{"url", url}}}, dispatched);
    ASSERT_TRUE(created.result) << created.errorCode;
    const auto tab = brokerTabShowing(*client_, target, url);
    ASSERT_TRUE(tab) << "no tab shows " << url;
    tabID_ = *tab;
  }
  void TearDown() override {
    connections_.reset();
    client_.reset();
    LiveRoadFixture::TearDown();
  }

  Json arguments(const std::string& selector, bool checked) const {
    return JsonObject{{"target", JsonObject{{"browserInstanceId", record_.browserInstanceID},
                                            {"connectionId", record_.connectionID},
                                            {"tabId", tabID_}}},
                      {"locator", JsonObject{{"kind", "css"}, {"selector", selector}}},
                      {"checked", checked}};
  }

  // Approval prepared, then the approved call executed, as the service runs a page-changing call.
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> setChecked(const std::string& selector, bool checked) {
    const BrowserProgramJSONValue value(arguments(selector, checked));
    auto approval = call_.prepareApproval("browser.locator.setChecked", value, "subcall-1", *invocation_,
                                          *connections_);
    if (!approval) return std::unexpected(std::move(approval.error()));
    EXPECT_TRUE(approval->has_value());
    if (!approval->has_value()) return BrowserProgramJSONValue();
    return call_.execute(BrowserOwnedCall{"browser.locator.setChecked", value, invocation_.get(), &**approval,
                                          nullptr, nullptr, nullptr, *connections_});
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::unique_ptr<testing::SingleConnection> connections_;
  CorvaneZurireviBrowserDiscoveryRecord record_;
  std::shared_ptr<LocatorElementActions> actions_ = std::make_shared<LocatorElementActions>();
  SetCheckedCall call_{actions_};
  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  std::int64_t tabID_ = 0;
};

TEST_F(LiveRoadSetChecked, ChecksABoxWithOneClickThenFindsItAlreadyChecked) {
  auto checked = setChecked("#news", true);
  ASSERT_TRUE(checked) << failureText(checked.error());
  EXPECT_EQ(*checked->find("performed"), Json(true));
  EXPECT_EQ(*checked->find("referencesInvalidated"), Json(true));
  EXPECT_EQ(*checked->find("input")->find("events"), Json(JsonArray{"mouseMoved", "mousePressed", "mouseReleased"}));
  EXPECT_EQ(*checked->find("control")->find("previousChecked"), Json(false));
  EXPECT_EQ(*checked->find("control")->find("checked"), Json(true));
  // The page keeps the state: a second call approves a no-op and sends nothing.
  auto again = setChecked("#news", true);
  ASSERT_TRUE(again) << failureText(again.error());
  EXPECT_EQ(*again->find("performed"), Json(false));
  EXPECT_EQ(*again->find("point"), Json());
  EXPECT_EQ(*again->find("input")->find("events"), Json(JsonArray{}));
  EXPECT_EQ(*again->find("control")->find("previousChecked"), Json(true));
}

TEST_F(LiveRoadSetChecked, RefusesToUncheckACheckedNativeRadioBeforeAnyApproval) {
  const BrowserProgramJSONValue value(arguments("#medium", false));
  auto approval =
      call_.prepareApproval("browser.locator.setChecked", value, "subcall-1", *invocation_, *connections_);
  ASSERT_FALSE(approval);
  EXPECT_EQ(approval.error().innermostFailure().payloadAs<SetCheckedFailurePayload>().kind,
            BrowserPageSetCheckedFailureKind::cannotUncheckRadio);
}

}  // namespace
}  // namespace browser_provider
