// The account page's actions over the settings account model and the real account service. The
// clipboard and the desktop's URL opening are scripted: both are calls inside the process.
#include "app/settings_window/account/settings_account_page_actions.hpp"

#include <gtest/gtest.h>

#include "app/settings_window/account/testing/scripted_page_services.hpp"
#include "app/settings_window/account/testing/settings_account_model_fixture.hpp"

namespace wayfern {
namespace {

using Case = CorvaneAccountState::Case;
using testing::SignInPerson;

using testing::ScriptedClipboard;
using testing::ScriptedURLOpener;

class SettingsAccountPageActionsTest : public testing::SettingsAccountModelFixture {
 protected:
  void composeActions(SignInPerson person) {
    compose(person);
    actions_ = std::make_shared<SettingsAccountPageActions>(SettingsAccountPageActions::Dependencies{
        model_, "https://localhost/pricing?lang=en", CorvaneNativeLoginLocale::english, clipboard_, opener_,
        world_.io().get_executor()});
  }
  // Runs `act` on the main thread, then lets the tasks it started run as far as they can.
  void onMain(std::function<void(SettingsAccountPageActions&)> act) {
    await([](std::shared_ptr<SettingsAccountPageActions> actions,
             std::function<void(SettingsAccountPageActions&)> what) -> boost::asio::awaitable<void> {
      what(*actions);
      co_return;
    }(actions_, std::move(act)));
    await([]() -> boost::asio::awaitable<void> { co_return; }());
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) names.push_back(event.name);
    return names;
  }
  std::optional<testing::LoggedEvent> event(std::string_view name) const {
    for (const auto& logged : analytics_->callsOf<testing::LoggedEvent>()) {
      if (logged.name == name) return logged;
    }
    return std::nullopt;
  }
  static std::vector<std::string> filtered(const std::vector<std::string>& names, std::string_view prefix) {
    std::vector<std::string> kept;
    for (const auto& name : names) {
      if (name.starts_with(prefix) && !name.ends_with("_result")) kept.push_back(name);
    }
    return kept;
  }

  std::shared_ptr<ScriptedClipboard> clipboard_ = std::make_shared<ScriptedClipboard>();
  std::shared_ptr<ScriptedURLOpener> opener_ = std::make_shared<ScriptedURLOpener>();
  std::shared_ptr<SettingsAccountPageActions> actions_;
};

TEST_F(SettingsAccountPageActionsTest, PricingLinksCarryTheirTriggerAndPackageAndTheOutcomeIsLogged) {
  struct Row {
    CorvanePricingEntryPoint source;
    bool accepted;
    const char* url;
    const char* commerceAction;
    const char* trigger;
  };
  const Row rows[] = {
      {CorvanePricingEntryPoint::settingsUpgradePlan, true,
       "https://localhost/pricing?lang=en&trigger=talvo_mac_settings_upgrade_plan", "upgrade_plan",
       "talvo_mac_settings_upgrade_plan"},
      {CorvanePricingEntryPoint::settingsBuyCredits, false,
       "https://localhost/pricing?lang=en&trigger=talvo_mac_settings_buy_credits&package=1", "buy_credits",
       "talvo_mac_settings_buy_credits"},
  };
  composeActions(SignInPerson::signsIn);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.trigger);
    analytics_->clear();
    opener_->opened.clear();
    opener_->accepts = row.accepted;
    onMain([&row](SettingsAccountPageActions& actions) { actions.openPricingPage(row.source); });

    EXPECT_EQ(opener_->opened, std::vector<std::string>{row.url});
    const auto clicked = event("account_pricing_clicked");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->parameters.at("trigger"), foundation::Json(row.trigger));
    EXPECT_EQ(clicked->parameters.at("commerce_action"), foundation::Json(row.commerceAction));
    EXPECT_TRUE(event(row.trigger));
    const auto outcome = event(row.accepted ? "account_pricing_open_succeeded" : "account_pricing_open_failed");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->parameters.at("surface"), foundation::Json("settings"));
    EXPECT_EQ(outcome->parameters.at("source"), foundation::Json("settings"));
    EXPECT_EQ(outcome->parameters.at("commerce_reason"), foundation::Json("account_settings"));
    EXPECT_EQ(outcome->parameters.at("commerce_action"), foundation::Json(row.commerceAction));
    EXPECT_EQ(outcome->parameters.at("trigger"), foundation::Json(row.trigger));
    EXPECT_EQ(outcome->parameters.contains("failure_code"), !row.accepted);
    EXPECT_EQ(outcome->parameters.contains("failure_category"), !row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(outcome->parameters.at("failure_code"), foundation::Json("unavailable"));
    }
  }
}

TEST_F(SettingsAccountPageActionsTest, TheUserIDIsCopiedUntilAnotherUserIsShownAndARefusalIsKept) {
  composeActions(SignInPerson::signsIn);
  reachSignedIn();
  const std::string userID = *stand_ins::AccountServiceStandIn::defaultUserRecord().findString("id");
  onMain([&userID](SettingsAccountPageActions& actions) {
    actions.showUserID(userID);
    actions.copyUserID();
  });
  EXPECT_EQ(clipboard_->written, std::vector<std::string>{userID});
  EXPECT_EQ(actions_->userIDCopyState().kind, UserIDCopyState::Case::copied);
  // The same user shown again keeps the outcome; another one (or none) makes it idle.
  onMain([&userID](SettingsAccountPageActions& actions) { actions.showUserID(userID); });
  EXPECT_EQ(actions_->userIDCopyState().kind, UserIDCopyState::Case::copied);
  onMain([](SettingsAccountPageActions& actions) { actions.showUserID(std::nullopt); });
  EXPECT_EQ(actions_->userIDCopyState().kind, UserIDCopyState::Case::idle);

  clipboard_->refuses = true;
  onMain([](SettingsAccountPageActions& actions) { actions.copyUserID(); });
  EXPECT_EQ(actions_->userIDCopyState().kind, UserIDCopyState::Case::failed);
  EXPECT_EQ(actions_->userIDCopyState().failure, SettingsClipboardWriteFailure{"the clipboard refused the text"});
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "account_id_copy_clicked"), 2);
}

TEST_F(SettingsAccountPageActionsTest, EachButtonIsLoggedBeforeTheWorkItStarts) {
  composeActions(SignInPerson::signsIn);
  reachSignedOut();
  onMain([](SettingsAccountPageActions& actions) { actions.startSignIn(nullptr); });
  waitForState(Case::ready);
  onMain([](SettingsAccountPageActions& actions) { actions.signOut(); });
  waitForState(Case::signedOut);
  // Nothing to cancel: the click is logged and the service is not asked.
  onMain([](SettingsAccountPageActions& actions) { actions.cancelSignIn(); });
  await([]() -> boost::asio::awaitable<void> { co_return; }());
  EXPECT_EQ(filtered(eventNames(), "account_sign_"),
            (std::vector<std::string>{"account_sign_in_clicked", "account_sign_in_succeeded", "account_sign_out_clicked",
                                      "account_sign_out_succeeded", "account_sign_in_cancel_clicked"}));
}

TEST_F(SettingsAccountPageActionsTest, AFailedSignInIsReportedAtTheSettingsStage) {
  composeActions(SignInPerson::hasNoBrowser);
  reachSignedOut();
  EXPECT_EQ(actions_->signInFailureReport(WayfernLanguage::english), std::nullopt);
  await(model_->signIn(CorvaneNativeLoginLocale::english, nullptr));
  const auto report = actions_->signInFailureReport(WayfernLanguage::english);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->category, "account");
  EXPECT_NE(report->details.find("login.corvane.settings"), std::string::npos) << report->details;
}

}  // namespace
}  // namespace wayfern
