// The settings root in a real window under a virtual display: every sidebar row clicked by X input,
// the page shown under its title, the analytics of each change, the sidebar's limits, and pictures in
// light, dark and right to left.
#include "app/settings_window/window/settings_root_view.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

using testing::settingsBounds;
using testing::settingsClick;
using testing::settingsFindLabel;
using testing::settingsRunUntil;
using testing::settingsShow;

bool rootDark() { return std::getenv("GTK_THEME") != nullptr; }

class SettingsRootViewTest : public ::testing::Test {
 protected:
  void SetUp() override { gtk_init(); }
  void TearDown() override {
    root.reset();
    if (window) gtk_window_destroy(window);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  void open(WayfernLanguage language = WayfernLanguage::english) {
    root = std::make_unique<SettingsRootView>(
        SettingsRootNavigation::Dependencies{
            .state = &state,
            .accountAccessAvailable = [this] { return accountAvailable; },
            .logScreenView = [this] { log.push_back("screen_view"); },
            .logInteraction =
                [this](CorvaneTalvoTelemetryInteraction interaction, TelemetryTextParameters parameters) {
                  log.push_back(std::string(rawValue(interaction)) + " " + parameters["page"]);
                },
            .refreshSystemPermissions = {},
            .refreshLaunchAtLogin = {}},
        SettingsRootView::Parts{.makePage =
                                    [this](SettingsPage page, WayfernLanguage pageLanguage) {
                                      builtPages.push_back(page);
                                      builtLanguages.push_back(pageLanguage);
                                      auto owner = std::make_shared<int>(0);
                                      lastPageOwner = owner;
                                      GtkWidget* label = gtk_label_new(("content of " + std::string(settingsPageRawValue(page))).c_str());
                                      return SettingsPageContent{label, owner};
                                    },
                                .makeRuntimeBanner =
                                    [this](WayfernLanguage bannerLanguage) {
                                      bannerLanguages.push_back(bannerLanguage);
                                      return SettingsPageContent{gtk_label_new("runtime banner"), nullptr};
                                    }},
        language);
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1024, 800);
    gtk_window_set_child(window, root->widget());
    settingsShow(window);
  }

  std::string headerText() const {
    GtkWidget* first = gtk_widget_get_first_child(root->detail());
    return GTK_IS_LABEL(first) ? gtk_label_get_text(GTK_LABEL(first)) : "";
  }

  SettingsNavigationState state;
  bool accountAvailable = true;
  std::vector<std::string> log;
  std::vector<SettingsPage> builtPages;
  std::vector<WayfernLanguage> builtLanguages;
  std::vector<WayfernLanguage> bannerLanguages;
  std::weak_ptr<int> lastPageOwner;
  std::unique_ptr<SettingsRootView> root;
  GtkWindow* window = nullptr;
};

TEST_F(SettingsRootViewTest, EachSidebarRowClickedShowsItsPageUnderItsTitle) {
  open();
  EXPECT_EQ(log, (std::vector<std::string>{"screen_view", "settings_page_viewed general"}));
  EXPECT_EQ(headerText(), "General");
  log.clear();
  settingsClick(root->sidebarRow(SettingsPage::general));
  EXPECT_EQ(log, (std::vector<std::string>{"settings_page_selected general"})) << "the page already shown";
  for (const SettingsPage page : foundation::allCases<SettingsPage>()) {
    log.clear();
    const std::weak_ptr<int> previous = lastPageOwner;
    ASSERT_NE(root->sidebarRow(page), nullptr) << settingsPageRawValue(page);
    settingsClick(root->sidebarRow(page));
    ASSERT_TRUE(settingsRunUntil([&] { return state.selection() == page; })) << settingsPageRawValue(page);
    const std::string telemetry(settingsPageTelemetryValue(page));
    EXPECT_EQ(log, (std::vector<std::string>{"settings_page_selected " + telemetry, "settings_page_viewed " + telemetry}));
    EXPECT_TRUE(previous.expired()) << "the page left ends with its state";
    EXPECT_EQ(headerText(), settingsText(settingsPageTitle(page), WayfernLanguage::english));
    EXPECT_NE(settingsFindLabel(root->detail(), "content of " + std::string(settingsPageRawValue(page))), nullptr);
    EXPECT_EQ(settingsFindLabel(root->detail(), "runtime banner") != nullptr, settingsPageShowsRuntimeBanner(page));
    EXPECT_TRUE(gtk_widget_has_css_class(root->sidebarRow(page), "selected"));
    for (const SettingsPage other : foundation::allCases<SettingsPage>()) {
      if (other != page) {
        EXPECT_FALSE(gtk_widget_has_css_class(root->sidebarRow(other), "selected"));
      }
    }
    if (page == SettingsPage::general || page == SettingsPage::skillsAndMcp) {
      const std::string name = std::string("settings-") + std::string(settingsPageRawValue(page)) + (rootDark() ? "-dark.png" : "-light.png");
      platform::testing::saveWidgetPicture(GTK_WIDGET(window), name);
    }
  }
  EXPECT_EQ(builtPages.front(), SettingsPage::general);
  EXPECT_EQ(builtPages.size(), 1u + 6u) << "one build per page shown, none for the click on the page shown";
}

TEST_F(SettingsRootViewTest, APageChosenElsewhereShowsAndLogsOnlyItsView) {
  open();
  log.clear();
  state.select(SettingsPage::vodidud);
  EXPECT_EQ(log, (std::vector<std::string>{"settings_page_viewed vodidud"}));
  EXPECT_EQ(headerText(), "VodiDUD");
}

TEST_F(SettingsRootViewTest, WithoutASelectionTheDetailShowsTheGearAndNoRowIsHighlighted) {
  state.select(std::nullopt);
  open();
  EXPECT_EQ(log, (std::vector<std::string>{"screen_view"}));
  EXPECT_NE(settingsFindLabel(root->detail(), "Select a settings page"), nullptr);
  EXPECT_EQ(headerText(), "");
  for (const SettingsPage page : foundation::allCases<SettingsPage>()) {
    EXPECT_FALSE(gtk_widget_has_css_class(root->sidebarRow(page), "selected"));
  }
  platform::testing::saveWidgetPicture(GTK_WIDGET(window), rootDark() ? "settings-none-dark.png" : "settings-none-light.png");
}

TEST_F(SettingsRootViewTest, WithoutAccountAccessTheSidebarStartsAtGeneral) {
  accountAvailable = false;
  open();
  EXPECT_EQ(root->sidebarRow(SettingsPage::account), nullptr);
  EXPECT_NE(root->sidebarRow(SettingsPage::general), nullptr);
}

TEST_F(SettingsRootViewTest, TheWindowAndTheSidebarKeepTheirLimits) {
  open();
  int minimumWidth = 0, minimumHeight = 0;
  gtk_widget_measure(root->widget(), GTK_ORIENTATION_HORIZONTAL, -1, &minimumWidth, nullptr, nullptr, nullptr);
  gtk_widget_measure(root->widget(), GTK_ORIENTATION_VERTICAL, -1, &minimumHeight, nullptr, nullptr, nullptr);
  EXPECT_GE(minimumWidth, SettingsRootView::minimumWidth);
  EXPECT_GE(minimumHeight, SettingsRootView::minimumHeight);
  GtkPaned* split = GTK_PANED(root->split());
  EXPECT_EQ(gtk_paned_get_position(split), SettingsRootView::sidebarIdealWidth);
  gtk_paned_set_position(split, 100);
  EXPECT_EQ(gtk_paned_get_position(split), SettingsRootView::sidebarMinimumWidth);
  gtk_paned_set_position(split, 700);
  EXPECT_EQ(gtk_paned_get_position(split), SettingsRootView::sidebarMaximumWidth);
}

TEST_F(SettingsRootViewTest, RightToLeftLanguagesPutTheSidebarOnTheRight) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  open(WayfernLanguage::arabic);
  EXPECT_EQ(headerText(), "عام");
  EXPECT_EQ(builtLanguages, std::vector{WayfernLanguage::arabic});
  EXPECT_EQ(gtk_widget_get_direction(gtk_widget_get_first_child(root->detail())), GTK_TEXT_DIR_RTL);
  const graphene_rect_t sidebar = settingsBounds(root->sidebarRow(SettingsPage::general), root->widget());
  const graphene_rect_t detail = settingsBounds(root->detail(), root->widget());
  EXPECT_GT(sidebar.origin.x, detail.origin.x);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window), rootDark() ? "settings-arabic-dark.png" : "settings-arabic.png");
  // A page with the runtime's banner has it in the page's own language.
  for (const SettingsPage page : {SettingsPage::personalization, SettingsPage::skillsAndMcp}) {
    settingsClick(root->sidebarRow(page));
    ASSERT_TRUE(settingsRunUntil([&] { return state.selection() == page; })) << settingsPageRawValue(page);
    ASSERT_FALSE(bannerLanguages.empty()) << settingsPageRawValue(page);
    EXPECT_EQ(bannerLanguages.back(), builtLanguages.back()) << settingsPageRawValue(page);
  }
}

// Each part reads in one language: a page with a text Hebrew has no words for is English from its title
// down and laid out left to right, beside the Hebrew sidebar.
// Hebrew has words for every text of the window: the sidebar and the page read in it, right to left.
TEST_F(SettingsRootViewTest, UnderHebrewTheSidebarAndThePageReadInHebrewRightToLeft) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  state.select(SettingsPage::general);
  open(WayfernLanguage::hebrew);
  EXPECT_EQ(headerText(), "כללי");
  EXPECT_EQ(builtLanguages, std::vector{WayfernLanguage::hebrew});
  GtkWidget* content = settingsFindLabel(root->detail(), "content of general");
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(gtk_widget_get_direction(content), GTK_TEXT_DIR_RTL);
  EXPECT_EQ(gtk_widget_get_direction(gtk_widget_get_first_child(root->detail())), GTK_TEXT_DIR_RTL);
  EXPECT_NE(settingsFindLabel(root->sidebarRow(SettingsPage::general), "כללי"), nullptr);
  EXPECT_NE(settingsFindLabel(root->sidebarRow(SettingsPage::skillsAndMcp), "מיומנויות ושרתי MCP"), nullptr);
  EXPECT_EQ(gtk_widget_get_direction(root->sidebarRow(SettingsPage::general)), GTK_TEXT_DIR_RTL);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window), rootDark() ? "settings-hebrew-dark.png" : "settings-hebrew.png");
}

}  // namespace
}  // namespace wayfern
