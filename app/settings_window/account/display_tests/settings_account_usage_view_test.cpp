// The account page in a real window under a virtual display over the real account service (the account
// service stand-in over HTTPS, the real credential broker and native authenticator, whose callback server
// the browser's sign-in page reaches over real HTTP), clicked by X input as a person clicks. The copied
// user id is read back from the X clipboard by another process. With CT_SCREENSHOT_DIR set, each state
// is saved in light and dark appearance, and the signed-in page right to left too.
#include "app/settings_window/account/view/settings_account_usage_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/home/account/testing/home_account_world.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/settings_window/account/testing/scripted_page_services.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/window/testing/settings_page_window.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "platform/desktop/gtk/testing/clipboard_reading.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;
using testing::SignInPerson;
using testing::settingsFindLabel;
using testing::settingsRunFor;
using testing::settingsRunUntil;
using AccountCase = CorvaneAccountState::Case;

constexpr auto kLongestWait = 30s;
constexpr const char* kPricingURL = "https://localhost/pricing";

using testing::ScriptedClipboard;
using testing::ScriptedURLOpener;

using platform::testing::readClipboardFromAnotherProcess;

GtkWidget* buttonTitled(GtkWidget* root, const std::string& title) {
  GtkWidget* label = settingsFindLabel(root, title);
  return label ? gtk_widget_get_ancestor(label, GTK_TYPE_BUTTON) : nullptr;
}

bool hasCssClass(GtkWidget* widget, const char* cssClass) {
  if (gtk_widget_has_css_class(widget, cssClass)) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (hasCssClass(child, cssClass)) return true;
  }
  return false;
}

int childCount(GtkWidget* widget) {
  int count = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) ++count;
  return count;
}

class SettingsAccountUsageViewTest : public ::testing::Test {
 protected:
  SettingsAccountUsageViewTest() {
    gtk_init();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  ~SettingsAccountUsageViewTest() override {
    closeWindow();
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    settingsRunFor(50ms);
    world_.stop();
  }

  void closeWindow() {
    if (window_) gtk_window_destroy(window_);
    window_ = nullptr;
    view_.reset();
  }

  // The page for `access`, built but not on screen yet.
  void build(const CorvaneAccountAccess& access, std::shared_ptr<SettingsClipboardWriting> clipboard = nullptr,
             WayfernLanguage language = WayfernLanguage::english) {
    view_ = std::make_unique<SettingsAccountUsageView>(SettingsAccountUsageView::Dependencies{
        .access = access,
        .pricingURL = kPricingURL,
        .loginLocale = CorvaneNativeLoginLocale::english,
        .clipboardWriter = clipboard ? std::move(clipboard) : std::make_shared<SettingsClipboardWriterAdapter>(),
        .urlOpener = opener_,
        .presentBugReport = [this](const FailureFeedbackDraft& draft) { reports_.push_back(draft); },
        .language = language,
        .timeZoneIdentifier = "UTC"});
  }
  void show() {
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 760, 1000);
    // As in the settings window, the sidebar comes before the page and takes the window's first focus, so no
    // selectable text of the page is selected by it.
    GtkWidget* split = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* sidebar = gtk_button_new();
    gtk_widget_set_size_request(sidebar, 1, -1);
    gtk_widget_set_opacity(sidebar, 0);
    gtk_box_append(GTK_BOX(split), sidebar);
    gtk_widget_add_css_class(view_->widget(), "settings-canvas");
    gtk_widget_set_hexpand(view_->widget(), TRUE);
    gtk_box_append(GTK_BOX(split), view_->widget());
    gtk_window_set_child(window_, split);
    testing::settingsShow(window_);
  }
  void showComposed(SignInPerson person, std::shared_ptr<SettingsClipboardWriting> clipboard = nullptr,
                    WayfernLanguage language = WayfernLanguage::english) {
    if (service_) retiredServices_.push_back(std::move(service_));
    service_ = world_.compose(person);
    build(CorvaneAccountAccess{service_}, std::move(clipboard), language);
    show();
  }

  AccountCase shownCase() const { return view_->model()->state().kind(); }
  bool waitFor(const std::function<bool()>& condition) { return settingsRunUntil(condition, kLongestWait); }
  bool showsText(const std::string& text) const { return settingsFindLabel(view_->column(), text) != nullptr; }
  GtkWidget* button(const std::string& title) const { return buttonTitled(view_->column(), title); }
  bool waitForText(const std::string& text) {
    return waitFor([&] { return showsText(text); });
  }
  // Clicks the button titled `title` by X input, scrolled into view first.
  void click(const std::string& title) {
    GtkWidget* target = button(title);
    ASSERT_NE(target, nullptr) << title;
    gtk_widget_grab_focus(target);
    settingsRunFor(100ms);
    testing::settingsClick(button(title));
  }
  void signIn(WayfernLanguage language = WayfernLanguage::english) {
    const std::string signIn = settingsText(kSettingsAccountLogin, language);
    const std::string signOut = settingsText(kSettingsAccountSignOut, language);
    ASSERT_TRUE(waitFor([&] { return button(signIn) && gtk_widget_get_sensitive(button(signIn)); }));
    click(signIn);
    // The usage refresh that follows the sign-in holds Sign Out back until the page is complete.
    ASSERT_TRUE(waitFor([&] {
      return shownCase() == AccountCase::ready && showsText(settingsText(kSettingsAccountUsage, language)) &&
             button(signOut) && gtk_widget_get_sensitive(button(signOut));
    }));
  }

  // The window in light, then in dark appearance.
  void photograph(const std::string& name) {
    for (const bool dark : {false, true}) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
      settingsRunFor(150ms);
      platform::testing::saveWidgetPicture(GTK_WIDGET(window_), "settings_account_" + name + (dark ? "_dark" : "_light") + ".png");
    }
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    settingsRunFor(50ms);
  }

  // The names of the analytics events with "surface" "settings", in order.
  std::vector<std::string> settingsEvents(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const auto& event : analytics_->callsOf<testing::LoggedEvent>()) {
      const auto* surface = findString(event.parameters, "surface");
      if (surface && *surface == "settings" && event.name.starts_with(prefix) && !event.name.ends_with("_result")) {
        names.push_back(event.name);
      }
    }
    return names;
  }

  testing::IdleReportingQueue idleQueue_;
  testing::ScopedRecordingClient analytics_;
  testing::HomeAccountWorld world_;
  std::shared_ptr<CorvaneAccountService> service_;
  // The services of pages closed before, kept to the end: the last hold on one may be a task of the closed
  // page's that runs in a later turn of the main loop, where an account service (whose blocking executor
  // waits for its calls) must never be destroyed.
  std::vector<std::shared_ptr<CorvaneAccountService>> retiredServices_;
  std::shared_ptr<ScriptedURLOpener> opener_ = std::make_shared<ScriptedURLOpener>();
  std::vector<FailureFeedbackDraft> reports_;
  std::unique_ptr<SettingsAccountUsageView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsAccountUsageViewTest, WithoutTheAccountServiceOnlyTheUnavailableCardIsShown) {
  build(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()});
  show();
  EXPECT_EQ(view_->model(), nullptr);
  EXPECT_EQ(childCount(view_->column()), 1);
  EXPECT_TRUE(showsText("Account details are unavailable"));
  EXPECT_EQ(button("Sign In"), nullptr);
  photograph("unavailable");
}

TEST_F(SettingsAccountUsageViewTest, ANewPageWaitsForTheFirstStateThenOffersTheSignInAlone) {
  service_ = world_.compose(SignInPerson::signsIn);
  build(CorvaneAccountAccess{service_});
  // Not on screen yet: the state is still idle, the name waits behind a refresh cell and no sign-in can start.
  EXPECT_EQ(shownCase(), AccountCase::idle);
  ASSERT_NE(button("Sign In"), nullptr);
  EXPECT_FALSE(gtk_widget_get_sensitive(button("Sign In")));
  EXPECT_NE(button("Refresh"), nullptr);

  // On screen, the page follows the service and asks it for a refresh: no credential, signed out.
  show();
  ASSERT_TRUE(waitFor([&] { return shownCase() == AccountCase::signedOut && gtk_widget_get_sensitive(button("Sign In")); }));
  EXPECT_NE(button("Refresh"), nullptr);
  EXPECT_FALSE(showsText("Email"));
  EXPECT_FALSE(showsText("User ID"));
  EXPECT_EQ(childCount(view_->column()), 1);
  photograph("signed_out");
}

TEST_F(SettingsAccountUsageViewTest, ASignInFromThePageShowsTheAccountMembershipAndUsage) {
  showComposed(SignInPerson::signsIn);
  signIn();
  for (const char* text : {"Person", "person@example.test", "user-1", "Membership", "Pro", "Monthly", "January 1, 2026",
                           "Usage", "Credits", "Upgrade Plan", "Buy Credits"}) {
    EXPECT_TRUE(showsText(text)) << text;
  }
  EXPECT_EQ(childCount(view_->column()), 3);
  EXPECT_EQ(button("Sign In"), nullptr);
  ASSERT_NE(button("Sign Out"), nullptr);
  EXPECT_TRUE(gtk_widget_get_sensitive(button("Sign Out")));
  EXPECT_TRUE(waitFor([&] { return settingsEvents("account_sign_in").size() == 2; }));
  EXPECT_EQ(settingsEvents("account_sign_in"), (std::vector<std::string>{"account_sign_in_clicked", "account_sign_in_succeeded"}));
  photograph("signed_in");
}

TEST_F(SettingsAccountUsageViewTest, RightToLeftTheSignedInPageMirrors) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  showComposed(SignInPerson::signsIn, nullptr, WayfernLanguage::arabic);
  signIn(WayfernLanguage::arabic);
  // Labels at the right edge, their values at the left. The page draws its cards afresh at each change it
  // shows, and a card has its place only once GTK has laid the window out after it: the labels are looked
  // up in the page as last drawn, until it has been laid out.
  GtkWidget* label = nullptr;
  GtkWidget* value = nullptr;
  ASSERT_TRUE(waitFor([&] {
    label = settingsFindLabel(view_->column(), "الاسم");
    value = settingsFindLabel(view_->column(), "Person");
    return label && value && gtk_widget_get_width(label) > 0 && gtk_widget_get_width(value) > 0;
  }));
  EXPECT_GT(testing::settingsBounds(label, view_->widget()).origin.x, testing::settingsBounds(value, view_->widget()).origin.x);
  photograph("signed_in_rtl");
}

// The plan credits read "remaining 380 / 500" in a right-to-left page as well: the word first, at the right,
// then the fraction as one unit in its own order, never "500 / 380".
TEST_F(SettingsAccountUsageViewTest, UnderHebrewThePlanCreditsReadTheWordThenTheFractionInItsOwnOrder) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  showComposed(SignInPerson::signsIn, nullptr, WayfernLanguage::hebrew);
  signIn(WayfernLanguage::hebrew);
  GtkWidget* word = nullptr;
  GtkWidget* fraction = nullptr;
  ASSERT_TRUE(waitFor([&] {
    fraction = settingsFindLabel(view_->column(), "\u2068" "380 / 500" "\u2069");
    word = fraction ? settingsFindLabel(gtk_widget_get_parent(fraction), "נותרו") : nullptr;
    return word && gtk_widget_get_width(word) > 0 && gtk_widget_get_width(fraction) > 0;
  })) << "no plan credits row of the word and its fraction";
  EXPECT_GT(testing::settingsBounds(word, view_->widget()).origin.x, testing::settingsBounds(fraction, view_->widget()).origin.x);
  photograph("plan_credits_hebrew");
}

TEST_F(SettingsAccountUsageViewTest, ASignInInProgressShowsItsProgressAndTheCancelEndsIt) {
  showComposed(SignInPerson::walksAway);
  ASSERT_TRUE(waitFor([&] { return button("Sign In") && gtk_widget_get_sensitive(button("Sign In")); }));
  click("Sign In");
  ASSERT_TRUE(waitForText("Signing in…"));
  EXPECT_TRUE(showsText("\u2014"));
  EXPECT_EQ(button("Sign In"), nullptr);
  EXPECT_TRUE(hasCssClass(view_->column(), "settings-account-activity"));
  photograph("signing_in");

  click("Cancel");
  ASSERT_TRUE(waitFor([&] { return button("Sign In") && gtk_widget_get_sensitive(button("Sign In")); }));
  EXPECT_FALSE(showsText("The sign-in did not finish. Try again."));
  EXPECT_TRUE(waitFor([&] { return settingsEvents("account_sign_in").size() == 3; }));
  EXPECT_EQ(settingsEvents("account_sign_in"),
            (std::vector<std::string>{"account_sign_in_clicked", "account_sign_in_cancel_clicked", "account_sign_in_cancelled"}));
}

TEST_F(SettingsAccountUsageViewTest, AFailedSignInShowsTheFailureWithAReportOfItsDiagnosis) {
  showComposed(SignInPerson::hasNoBrowser);
  ASSERT_TRUE(waitFor([&] { return button("Sign In") && gtk_widget_get_sensitive(button("Sign In")); }));
  click("Sign In");
  ASSERT_TRUE(waitForText("The sign-in did not finish. Try again."));
  ASSERT_NE(button("Report a Problem"), nullptr);
  // The failure stays; a new sign-in may start.
  EXPECT_TRUE(gtk_widget_get_sensitive(button("Sign In")));
  photograph("sign_in_failed");

  click("Report a Problem");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].category, "account");
  EXPECT_NE(reports_[0].details.find("login.corvane.settings"), std::string::npos) << reports_[0].details;
  EXPECT_TRUE(showsText("The sign-in did not finish. Try again."));
}

TEST_F(SettingsAccountUsageViewTest, CopyingTheUserIDPutsItOnTheClipboardUntilTheUserChanges) {
  showComposed(SignInPerson::signsIn);
  signIn();
  click("Copy");
  ASSERT_TRUE(waitFor([&] { return button("Copied") != nullptr; }));
  // The redrawn button keeps the focus the clicked one had, rather than a selectable text taking it.
  EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(window_)), button("Copied"));
  EXPECT_EQ(readClipboardFromAnotherProcess(), "user-1");
  EXPECT_EQ(settingsEvents("account_id_copy"), std::vector<std::string>{"account_id_copy_clicked"});
  photograph("user_id_copied");

  // Signed out and in again, the copy reads as not done.
  click("Sign Out");
  ASSERT_TRUE(waitFor([&] { return shownCase() == AccountCase::signedOut; }));
  signIn();
  EXPECT_NE(button("Copy"), nullptr);
  EXPECT_EQ(button("Copied"), nullptr);
}

TEST_F(SettingsAccountUsageViewTest, ARefusedCopyShowsItsFailureUnderTheUserID) {
  showComposed(SignInPerson::signsIn, [] {
    auto refusing = std::make_shared<ScriptedClipboard>();
    refusing->refuses = true;
    return refusing;
  }());
  signIn();
  click("Copy");
  ASSERT_TRUE(waitForText("The user ID could not be copied. Try again."));
  EXPECT_NE(button("Copy"), nullptr);
  photograph("user_id_copy_failed");
}

TEST_F(SettingsAccountUsageViewTest, SigningOutDisablesTheButtonWithProgressThenReturnsToTheSignIn) {
  showComposed(SignInPerson::signsIn);
  signIn();
  world_.accountService().holdNext(AccountServiceStandIn::kLogoutPath);
  click("Sign Out");
  ASSERT_TRUE(world_.accountService().waitUntilHeld(kLongestWait));
  ASSERT_TRUE(waitFor([&] { return shownCase() == AccountCase::signingOut && button("Sign Out"); }));
  EXPECT_FALSE(gtk_widget_get_sensitive(button("Sign Out")));
  EXPECT_TRUE(hasCssClass(view_->column(), "settings-account-activity"));
  photograph("signing_out");
  world_.accountService().releaseHeld();

  ASSERT_TRUE(waitFor([&] { return shownCase() == AccountCase::signedOut && button("Sign In"); }));
  EXPECT_FALSE(showsText("Membership"));
  EXPECT_EQ(childCount(view_->column()), 1);
  // The outcome is logged once the model's sign-out returns, which may be after the state has arrived.
  EXPECT_TRUE(waitFor([&] { return settingsEvents("account_sign_out").size() == 2; }));
  EXPECT_EQ(settingsEvents("account_sign_out"), (std::vector<std::string>{"account_sign_out_clicked", "account_sign_out_succeeded"}));
}

TEST_F(SettingsAccountUsageViewTest, ARemoteSignOutFailureIsANoticeBesideTheSignIn) {
  showComposed(SignInPerson::signsIn);
  signIn();
  world_.accountService().script(AccountServiceStandIn::kLogoutPath,
                                 AccountServiceStandIn::envelope(500, "logout refused", std::nullopt, 500));
  click("Sign Out");
  ASSERT_TRUE(waitForText("You are signed out here, but the account service was not told. It ends the session later."));
  EXPECT_NE(button("Sign In"), nullptr);
  photograph("remote_sign_out_failed");
}

TEST_F(SettingsAccountUsageViewTest, EachPlanOffersItsPricingRowsAndTheirLinksCarryTheirSource) {
  struct Row {
    const char* planName;
    bool upgrade;
    bool buyCredits;
  };
  const Row rows[] = {{"Free", true, false}, {"Max", false, true}, {"Mystery", false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.planName);
    auto membership = AccountServiceStandIn::defaultMembershipRecord();
    (*membership.ifObject())["plan_name"] = row.planName;
    world_.accountService().script(AccountServiceStandIn::kPaymentInfoPath, AccountServiceStandIn::envelope(0, "success", membership));
    showComposed(SignInPerson::signsIn);
    signIn();
    EXPECT_TRUE(showsText(row.planName));
    EXPECT_EQ(button("Upgrade Plan") != nullptr, row.upgrade);
    EXPECT_EQ(button("Buy Credits") != nullptr, row.buyCredits);
    if (std::string_view(row.planName) == "Max") photograph("plan_max");
    closeWindow();
  }

  showComposed(SignInPerson::signsIn);
  signIn();
  click("Upgrade Plan");
  opener_->accepts = false;
  click("Buy Credits");
  ASSERT_TRUE(waitFor([&] { return opener_->opened.size() == 2; }));
  EXPECT_EQ(opener_->opened, (std::vector<std::string>{"https://localhost/pricing?trigger=talvo_mac_settings_upgrade_plan",
                                                       "https://localhost/pricing?trigger=talvo_mac_settings_buy_credits&package=1"}));
  ASSERT_TRUE(waitFor([&] { return settingsEvents("account_pricing_open").size() == 2; }));
  EXPECT_EQ(settingsEvents("account_pricing_open"),
            (std::vector<std::string>{"account_pricing_open_succeeded", "account_pricing_open_failed"}));
}

TEST_F(SettingsAccountUsageViewTest, PendingCardsStandInForAMembershipOrUsageNotLoaded) {
  struct Row {
    std::string_view failingPath;
    bool membershipCard;
    const char* pendingLabel;
  };
  const Row rows[] = {{AccountServiceStandIn::kUsagePath, true, "Usage is unavailable"},
                      {AccountServiceStandIn::kPaymentInfoPath, false, "Account details are unavailable"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failingPath);
    world_.accountService().script(row.failingPath, AccountServiceStandIn::envelope(500, "unavailable", std::nullopt, 500));
    showComposed(SignInPerson::signsIn);
    ASSERT_TRUE(waitFor([&] { return button("Sign In") && gtk_widget_get_sensitive(button("Sign In")); }));
    click("Sign In");
    ASSERT_TRUE(waitFor([&] { return view_->model()->user() && showsText(row.pendingLabel); }));
    EXPECT_EQ(showsText("Plan"), row.membershipCard);
    EXPECT_NE(button("Refresh"), nullptr);
    EXPECT_EQ(childCount(view_->column()), row.membershipCard ? 3 : 2);
    photograph(row.membershipCard ? "usage_pending" : "membership_pending");

    // The refresh cell asks again; the stand-in now answers, and the whole account arrives.
    click("Refresh");
    ASSERT_TRUE(waitFor([&] { return showsText("Credits") && showsText("Plan"); }));
    closeWindow();
  }
}

TEST_F(SettingsAccountUsageViewTest, TheAccountShowsOnlyTheRowsAndCreditsItHas) {
  using foundation::Json;
  struct Row {
    const char* name;
    const char* planName;
    const char* email;
    bool onlyBasicCredit;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
    bool progressBar;
  };
  const Row rows[] = {
      // A plan of the new credits with none of them: the usage is unavailable.
      {"no e-mail, no displayable credit", "Pro", "", true, {"User ID", "Usage is unavailable"}, {"Email", "Credits"}, false},
      // An unlimited plan's basic credit: no fraction and no bar.
      {"unlimited basic credit", "Plus", "person@example.test", false, {"Email", "Basic credits", "Unlimited", "Extra credits"},
       {"Usage is unavailable"}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto user = AccountServiceStandIn::defaultUserRecord();
    (*user.ifObject())["email"] = row.email;
    auto membership = AccountServiceStandIn::defaultMembershipRecord();
    (*membership.ifObject())["plan_name"] = row.planName;
    auto usage = AccountServiceStandIn::defaultUsageRecord();
    if (row.onlyBasicCredit) {
      usage.ifObject()->erase("new_advanced_credit");
      usage.ifObject()->erase("new_advanced_daily_fallback_credit");
    }
    world_.accountService().script(AccountServiceStandIn::kUserInfoPath, AccountServiceStandIn::envelope(0, "success", user));
    world_.accountService().script(AccountServiceStandIn::kPaymentInfoPath, AccountServiceStandIn::envelope(0, "success", membership));
    world_.accountService().script(AccountServiceStandIn::kUsagePath, AccountServiceStandIn::envelope(0, "success", usage));
    showComposed(SignInPerson::signsIn);
    signIn();
    for (const char* text : row.shown) EXPECT_TRUE(showsText(text)) << text;
    for (const char* text : row.hidden) EXPECT_FALSE(showsText(text)) << text;
    EXPECT_EQ(hasCssClass(view_->column(), "settings-account-progress"), row.progressBar);
    photograph(row.planName == std::string_view("Plus") ? "unlimited_credits" : "no_displayable_credit");
    closeWindow();
  }
}

TEST_F(SettingsAccountUsageViewTest, InTheSettingsWindowThePageShowsUnderItsTitleAndEndsWithItsSelection) {
  service_ = world_.compose(SignInPerson::signsIn);
  SettingsNavigationState navigation;
  std::weak_ptr<SettingsAccountUsageView> shownPage;
  const auto root = testing::settingsRootShowingPage(navigation, SettingsPage::account, [&] {
    build(CorvaneAccountAccess{service_});
    std::shared_ptr<SettingsAccountUsageView> owned = std::move(view_);
    shownPage = owned;
    return SettingsPageContent{owned->widget(), owned};
  });
  window_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window_, 1100, 1000);
  gtk_window_set_child(window_, root->widget());
  testing::settingsShow(window_);

  const auto page = [&] { return shownPage.lock(); };
  const auto pageButton = [&](const std::string& title) { return buttonTitled(page()->column(), title); };
  ASSERT_TRUE(waitFor([&] { return pageButton("Sign In") && gtk_widget_get_sensitive(pageButton("Sign In")); }));
  testing::settingsClick(pageButton("Sign In"));
  ASSERT_TRUE(waitFor([&] { return page()->model()->state().kind() == AccountCase::ready && settingsFindLabel(page()->column(), "Usage"); }));
  EXPECT_NE(settingsFindLabel(root->detail(), "Account"), nullptr);
  photograph("in_settings_window");

  // Another page ends this one and its following of the service; coming back builds a new one, which
  // finds the account signed in.
  std::weak_ptr<SettingsAccountUsageModel> firstModel = page()->model();
  navigation.select(SettingsPage::general);
  settingsRunFor(50ms);
  EXPECT_TRUE(shownPage.expired());
  EXPECT_TRUE(firstModel.expired());
  const auto start = std::chrono::steady_clock::now();
  navigation.select(SettingsPage::account);
  ASSERT_TRUE(waitFor([&] { return page() && settingsFindLabel(page()->column(), "Usage"); }));
  // The page switch's figure, in the test report (--gtest_output=xml).
  RecordProperty("accountPageCompleteMicroseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count()));
  gtk_window_destroy(window_);
  window_ = nullptr;
}

}  // namespace
}  // namespace wayfern
