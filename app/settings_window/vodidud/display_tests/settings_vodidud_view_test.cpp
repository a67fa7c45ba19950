// The VodiDUD page in a real window under a virtual display, drawn from its real model over the real
// VodiDUD model service: the scripted sign-in program as a child over pipes, the stand-in relay, the
// keychain of a private Secret Service and the real maker account service over its stand-in. Buttons are
// clicked by X input; pictures in light or dark (as the run's theme says) and right to left.
#include "app/settings_window/vodidud/settings_vodidud_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <boost/asio/strand.hpp>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "app/settings_window/window/testing/settings_page_window.hpp"
#include "app/settings_window/vodidud/testing/vodidud_page_testing.hpp"
#include "platform/keychain/private_secret_service.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::settingsClick;
using testing::settingsFindLabel;
using testing::VodiDUDServiceWorld;

using testing::kVodiDUDPageSignInPage;
using testing::vodidudPageConnectedLine;

const std::string kViewUsage =
    R"(,"rateLimits":[{"limit_id":"vaded","limit_name":"Weekly",)"
    R"("primary":{"used_percent":57.6,"window_minutes":300,"resets_at":1797777000},)"
    R"("secondary":{"used_percent":130,"window_minutes":10080}},)"
    R"({"limit_id":"other","primary":{"used_percent":-20,"resets_at":1797780000}}])";

bool viewDark() { return std::getenv("GTK_THEME") != nullptr; }
std::string viewPicture(const std::string& name) { return "settings-vodidud-" + name + (viewDark() ? "-dark.png" : "-light.png"); }

class SettingsVodiDUDViewTest : public ::testing::Test {
 protected:
  void SetUp() override { gtk_init(); }
  ~SettingsVodiDUDViewTest() override {
    view_.reset();
    if (window_) gtk_window_destroy(window_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
    model_.reset();
    accounts_.stop();
  }

  void prepareService() { testing::prepareVodiDUDPageService(*world_); }
  CorvaneAccountAccess makerAccount(bool signedIn) { return testing::vodidudPageMakerAccount(accounts_, signedIn); }

  // The page in a window; the model's main thread is the test's, as GTK's is.
  void open(CorvaneAccountAccess access, WayfernLanguage language = WayfernLanguage::english, bool withService = true) {
    main_.emplace(boost::asio::make_strand(world_->service().strand().get_inner_executor()));
    model_ = SettingsVodiDUDPageModel::create(
        {*main_, withService ? std::static_pointer_cast<VodiDUDModelServiceActor>(world_->service().shared_from_this()) : nullptr,
         std::move(access), [this](SettingsBugReportRequest request) { reports_.push_back(std::move(request)); },
         {"en_US", "UTC"}});
    view_ = std::make_unique<SettingsVodiDUDView>(model_, language);
    window_ = testing::settingsPageWindow(view_->widget(), 640, 720);
  }

  // Runs the service's context and GTK's main loop, both on this thread, until `condition` holds.
  void runUntil(const std::function<bool()>& condition) {
    world_->runUntil([&] {
      testing::settingsRunPending();
      return condition();
    });
  }
  void settle() {
    const auto end = std::chrono::steady_clock::now() + 200ms;
    runUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  bool shows(GtkWidget* widget) const { return widget && gtk_widget_is_drawable(widget); }
  bool showsText(const std::string& text) const {
    GtkWidget* label = settingsFindLabel(view_->widget(), text);
    return label && gtk_widget_is_drawable(label);
  }
  std::string shownStatus() const { return gtk_label_get_text(GTK_LABEL(view_->statusLabel())); }
  std::string primaryTitle() const { return gtk_button_get_label(GTK_BUTTON(view_->primaryButton())); }
  void picture(const std::string& name) {
    settle();
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), viewPicture(name));
  }

  std::unique_ptr<VodiDUDServiceWorld> world_ = std::make_unique<VodiDUDServiceWorld>();
  testing::HomeAccountWorld accounts_;
  std::optional<boost::asio::strand<boost::asio::any_io_executor>> main_;
  std::shared_ptr<SettingsVodiDUDPageModel> model_;
  std::unique_ptr<SettingsVodiDUDView> view_;
  GtkWindow* window_ = nullptr;
  std::vector<SettingsBugReportRequest> reports_;
};

TEST_F(SettingsVodiDUDViewTest, WithoutAServiceTheRuntimeFailureShowsWithItsReportButtonAndConnectIsDisabled) {
  open(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()}, WayfernLanguage::english,
       false);
  EXPECT_EQ(shownStatus(), "Not connected");
  EXPECT_TRUE(showsText(settingsText(kSettingsVodidudErrorRuntime, WayfernLanguage::english)));
  EXPECT_EQ(primaryTitle(), "Connect");
  EXPECT_FALSE(gtk_widget_get_sensitive(view_->primaryButton()));
  EXPECT_FALSE(shows(view_->disconnectButton()));
  EXPECT_FALSE(shows(view_->cancelButton()));
  ASSERT_TRUE(shows(view_->reportButton()));
  picture("runtime-unavailable");

  settingsClick(view_->reportButton());
  runUntil([&] { return !reports_.empty(); });
  EXPECT_NE(reports_[0].draft.details.find("Failure: runtimeUnavailable"), std::string::npos);
}

TEST_F(SettingsVodiDUDViewTest, ConnectShowsCancelWhileItRunsAndCancelReturnsToNotConnectedWithoutAFailure) {
  prepareService();
  world_->script("login", "line {\"state\":\"authorizing\",\"authorizationURL\":\"" + kVodiDUDPageSignInPage + "\"}\nsleep 60000\n");
  open(makerAccount(true));
  runUntil([&] { return model_->snapshot().credentialStatusKnown; });
  EXPECT_EQ(shownStatus(), "Not connected");
  EXPECT_FALSE(shows(view_->reportButton()));
  picture("disconnected");

  settingsClick(view_->primaryButton());
  EXPECT_TRUE(shows(view_->cancelButton())) << "busy at once";
  EXPECT_FALSE(shows(view_->primaryButton()));
  runUntil([&] { return !world_->openedPages.empty() && shownStatus() == "Connecting\u2026"; });
  picture("connecting");

  settingsClick(view_->cancelButton());
  runUntil([&] { return !model_->operationID() && model_->snapshot().phase == "notConnected"; });
  settle();
  EXPECT_EQ(shownStatus(), "Not connected");
  EXPECT_TRUE(shows(view_->primaryButton()));
  EXPECT_FALSE(shows(view_->cancelButton()));
  EXPECT_FALSE(shows(view_->reportButton())) << "the interrupted connect shows no failure";
}

TEST_F(SettingsVodiDUDViewTest, AConnectedAccountShowsItsRowsAndUsageWindowsAndDisconnects) {
  prepareService();
  world_->script("login", vodidudPageConnectedLine());
  world_->script("usage", vodidudPageConnectedLine(kViewUsage));
  open(makerAccount(true));
  runUntil([&] { return model_->snapshot().credentialStatusKnown; });
  settingsClick(view_->primaryButton());
  runUntil([&] { return model_->snapshot().rateLimits.has_value() && !model_->operationID(); });
  settle();

  EXPECT_EQ(shownStatus(), "Connected");
  EXPECT_TRUE(showsText("person@example.test"));
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(settingsFindLabel(view_->widget(), "person@example.test"))));
  EXPECT_TRUE(showsText("plus"));
  EXPECT_TRUE(showsText("Weekly"));
  // 57.6 used leaves 42%; 130 used shows 0% with an empty bar; -20 shows 100% with a full one.
  for (const char* share : {"42%", "0%", "100%"}) EXPECT_TRUE(showsText(share)) << share;
  EXPECT_TRUE(showsText("Resets on Dec 20, 2026, 2:30\u202fPM"));
  std::vector<double> fractions;
  std::function<void(GtkWidget*)> collect = [&](GtkWidget* widget) {
    if (GTK_IS_PROGRESS_BAR(widget)) fractions.push_back(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(widget)));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) collect(child);
  };
  collect(view_->usageBlocks());
  ASSERT_EQ(fractions.size(), 3U);
  EXPECT_NEAR(fractions[0], 0.424, 1e-9);
  EXPECT_EQ(fractions[1], 0);
  EXPECT_EQ(fractions[2], 1);
  EXPECT_EQ(primaryTitle(), "Re-authorize");
  ASSERT_TRUE(shows(view_->disconnectButton()));
  picture("connected");

  settingsClick(view_->disconnectButton());
  runUntil([&] { return model_->snapshot().phase == "notConnected" && !model_->operationID(); });
  settle();
  EXPECT_EQ(shownStatus(), "Not connected");
  EXPECT_FALSE(shows(view_->disconnectButton()));
  EXPECT_FALSE(showsText("person@example.test"));
  EXPECT_FALSE(shows(view_->usageBlocks()));
  EXPECT_FALSE(world_->credentialStored());
}

TEST_F(SettingsVodiDUDViewTest, AFailedConnectShowsItsMessageAndTheReportButtonReportsIt) {
  prepareService();
  world_->script("login", vodidudPageConnectedLine());
  // Nobody signed in to the maker account: Connect fails before the service is asked.
  open(makerAccount(false));
  settingsClick(view_->primaryButton());
  runUntil([&] { return model_->failure().has_value() && !model_->operationID(); });
  settle();
  EXPECT_TRUE(showsText(settingsText(kSettingsVodidudErrorCorvane, WayfernLanguage::english)));
  ASSERT_TRUE(shows(view_->reportButton()));
  EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(view_->reportButton()))), "Report a Problem");
  picture("failure");

  settingsClick(view_->reportButton());
  runUntil([&] { return !reports_.empty(); });
  EXPECT_NE(reports_[0].draft.details.find("Failure: corvaneAuthenticationRequired"), std::string::npos);
  EXPECT_EQ(reports_[0].source, "settings");
}

// In Arabic the whole page reads Arabic, its problem report button too.
TEST_F(SettingsVodiDUDViewTest, InArabicTheFailureAndItsReportButtonReadArabic) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()}, WayfernLanguage::arabic,
       false);
  EXPECT_EQ(shownStatus(), settingsText(kSettingsVodidudNotConnected, WayfernLanguage::arabic));
  EXPECT_TRUE(showsText(settingsText(kSettingsVodidudErrorRuntime, WayfernLanguage::arabic)));
  ASSERT_TRUE(shows(view_->reportButton()));
  EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(view_->reportButton()))), "الإبلاغ عن مشكلة");
  picture("runtime-unavailable-arabic");
}

TEST_F(SettingsVodiDUDViewTest, RightToLeftTheRowsMirror) {
  prepareService();
  world_->script("login", vodidudPageConnectedLine());
  world_->script("usage", vodidudPageConnectedLine(kViewUsage));
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(makerAccount(true), WayfernLanguage::arabic);
  runUntil([&] { return model_->snapshot().credentialStatusKnown; });
  settingsClick(view_->primaryButton());
  runUntil([&] { return model_->snapshot().rateLimits.has_value() && !model_->operationID(); });
  EXPECT_EQ(shownStatus(), settingsText(kSettingsVodidudConnected, WayfernLanguage::arabic));
  picture("connected-rtl");
  // The status sits at the left edge, the title at the right.
  GtkWidget* title = settingsFindLabel(view_->widget(), "VodiDUD");
  ASSERT_NE(title, nullptr);
  EXPECT_GT(testing::settingsBounds(title, view_->widget()).origin.x,
            testing::settingsBounds(view_->statusLabel(), view_->widget()).origin.x);
}

// The page as the settings window shows it, under its title beside the sidebar; choosing another page
// ends it, and with it the page's following of the service.
TEST_F(SettingsVodiDUDViewTest, InTheSettingsWindowThePageShowsUnderItsTitleAndEndsWithTheSelection) {
  prepareService();
  world_->script("login", vodidudPageConnectedLine());
  world_->script("usage", vodidudPageConnectedLine(kViewUsage));
  open(vodidudPageMakerAccount(accounts_, true));
  settingsClick(view_->primaryButton());
  runUntil([&] { return model_->snapshot().rateLimits.has_value() && !model_->operationID(); });
  view_.reset();
  gtk_window_destroy(window_);

  SettingsNavigationState navigation;
  std::weak_ptr<SettingsVodiDUDView> shown;
  const auto root = testing::settingsRootShowingPage(navigation, SettingsPage::vodidud, [&] {
    auto view = std::make_shared<SettingsVodiDUDView>(model_, WayfernLanguage::english);
    shown = view;
    return SettingsPageContent{view->widget(), view};
  });
  window_ = testing::settingsPageWindow(root->widget(), 1024, 720);
  runUntil([&] { return shown.lock() && shown.lock()->usageBlocks() && gtk_widget_is_drawable(shown.lock()->usageBlocks()); });
  EXPECT_NE(settingsFindLabel(root->widget(), "person@example.test"), nullptr);
  picture("in-window");

  settingsClick(root->sidebarRow(SettingsPage::general));
  runUntil([&] { return shown.expired(); });
  gtk_window_set_child(window_, nullptr);
}

}  // namespace
}  // namespace wayfern
