// The shared settings controls in a real window under a virtual display, light or dark as the theme of
// the run says, clicked by X input.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_card.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/settings_failure_label.hpp"
#include "app/settings_window/controls/settings_refresh_button.hpp"
#include "app/settings_window/controls/settings_refresh_value.hpp"
#include "app/settings_window/controls/settings_selection_menu.hpp"
#include "app/settings_window/controls/settings_sheet_window.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"

namespace wayfern {
namespace {

using testing::settingsClick;
using testing::settingsFindLabel;
using testing::settingsBounds;
using testing::settingsPixel;
using testing::settingsRunUntil;
using testing::settingsRunFor;
using testing::settingsShow;

bool controlsDark() { return std::getenv("GTK_THEME") != nullptr; }

class SettingsControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    SettingsStyleSheet::apply();
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 600, 500);
    scroll.emplace();
    gtk_widget_add_css_class(scroll->widget(), "settings-canvas");
    gtk_window_set_child(window, scroll->widget());
  }
  void TearDown() override { gtk_window_destroy(window); }

  GtkWidget* fixedBox(int width, int height) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_size_request(box, width, height);
    return box;
  }

  GtkWindow* window = nullptr;
  std::optional<SettingsDetailScrollView> scroll;
};

TEST_F(SettingsControlsTest, TheStyleSheetParsesInBothSchemes) {
  for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    GtkCssProvider* provider = gtk_css_provider_new();
    std::vector<std::string> errors;
    g_signal_connect(provider, "parsing-error", G_CALLBACK(+[](GtkCssProvider*, GtkCssSection* section, GError* error, gpointer data) {
                       char* where = gtk_css_section_to_string(section);
                       static_cast<std::vector<std::string>*>(data)->push_back(std::string(where) + ": " + error->message);
                       g_free(where);
                     }),
                     &errors);
    gtk_css_provider_load_from_data(provider, SettingsStyleSheet::css(scheme).c_str(), -1);
    EXPECT_EQ(errors, std::vector<std::string>{});
    g_object_unref(provider);
  }
}

TEST_F(SettingsControlsTest, CardsSpanTheColumnAtTheirStylesHeightWithTheContentAtTheLeadingEdge) {
  GtkWidget* compactRow = fixedBox(120, 34);
  GtkWidget* spaciousRow = fixedBox(120, 34);
  GtkWidget* compact = SettingsCard::make(SettingsCard::Style::compact, compactRow);
  GtkWidget* wideRow = fixedBox(120, 20);
  gtk_widget_set_hexpand(wideRow, TRUE);
  GtkWidget* wide = SettingsCard::make(SettingsCard::Style::compact, wideRow);
  GtkWidget* spacious = SettingsCard::make(SettingsCard::Style::spacious, spaciousRow);
  scroll->append(compact);
  scroll->append(spacious);
  scroll->append(wide);
  settingsShow(window);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window), controlsDark() ? "settings-cards-dark.png" : "settings-cards-light.png");

  GtkWidget* column = scroll->column();
  const graphene_rect_t compactBox = settingsBounds(compact, column), spaciousBox = settingsBounds(spacious, column);
  EXPECT_EQ(compactBox.size.height, 58);
  EXPECT_EQ(spaciousBox.size.height, 66);
  EXPECT_EQ(compactBox.size.width, gtk_widget_get_width(column)) << "a narrow content still spans";
  const graphene_rect_t rowBox = settingsBounds(compactRow, column);
  EXPECT_EQ(rowBox.origin.x - compactBox.origin.x, 16) << "content at the leading edge";
  EXPECT_EQ(rowBox.origin.y - compactBox.origin.y, 12);
  EXPECT_EQ(settingsBounds(spaciousRow, column).origin.y - spaciousBox.origin.y, 16);
  // The column: nothing above the first card, 40 at the sides, 20 between cards.
  EXPECT_EQ(settingsBounds(compact, scroll->widget()).origin.y, 0);
  EXPECT_EQ(settingsBounds(compact, scroll->widget()).origin.x, 40);
  EXPECT_EQ(spaciousBox.origin.y - compactBox.origin.y, 58 + 20);
  EXPECT_EQ(settingsBounds(wideRow, column).size.width, compactBox.size.width - 2 * 16) << "expanding content fills the card";
  // The fill inside the border is the palette's card surface.
  const auto fill = settingsPixel(compact, gtk_widget_get_width(compact) / 2, 4);
  EXPECT_EQ(fill[0], controlsDark() ? 13 : 255);
}

TEST_F(SettingsControlsTest, ALongPageScrollsAndEndsFortyBelowItsLastCard) {
  std::vector<GtkWidget*> cards;
  for (int index = 0; index < 12; ++index) {
    cards.push_back(SettingsCard::make(SettingsCard::Style::spacious, fixedBox(100, 60)));
    scroll->append(cards.back());
  }
  settingsShow(window);
  GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll->widget()));
  EXPECT_GT(gtk_adjustment_get_upper(adjustment), gtk_adjustment_get_page_size(adjustment));
  const graphene_rect_t last = settingsBounds(cards.back(), scroll->column());
  const double lastBottom = last.origin.y + last.size.height;
  EXPECT_EQ(gtk_adjustment_get_upper(adjustment), lastBottom + SettingsDetailScrollView::bottomInset);
}

TEST_F(SettingsControlsTest, ActionButtonsFillWithTheControlColourReactOnTheirPaddingAndDimWhenDisabled) {
  int clicks = 0;
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  GtkWidget* standard = SettingsActionButtonStyle::button("Sign Out", SettingsActionButtonStyle::Role::standard);
  GtkWidget* destructive = SettingsActionButtonStyle::button("Remove", SettingsActionButtonStyle::Role::destructive);
  GtkWidget* disabled = SettingsActionButtonStyle::button("Disabled", SettingsActionButtonStyle::Role::destructive);
  gtk_widget_set_sensitive(disabled, FALSE);
  g_signal_connect(standard, "clicked", G_CALLBACK(+[](GtkButton*, gpointer count) { ++*static_cast<int*>(count); }), &clicks);
  for (GtkWidget* button : {standard, destructive, disabled}) gtk_box_append(GTK_BOX(row), button);
  scroll->append(SettingsCard::make(SettingsCard::Style::compact, row));
  scroll->append(SettingsFailureLabel::make(WayfernLanguage::english));
  settingsShow(window);
  platform::testing::saveWidgetPicture(GTK_WIDGET(window), controlsDark() ? "settings-buttons-dark.png" : "settings-buttons-light.png");

  const ColorScheme scheme = controlsDark() ? ColorScheme::dark : ColorScheme::light;
  const auto fill = GtkSystemColors::resolve(SettingsActionButtonStyle::background(scheme));
  const auto corner = settingsPixel(standard, 3, gtk_widget_get_height(standard) / 2);
  EXPECT_NEAR(corner[0], fill.red * 255, 1) << "the padding is filled";
  EXPECT_EQ(settingsBounds(standard, standard).size.height - gtk_widget_get_height(standard), 12)
      << "6 points above and below the label";
  const auto dimmed = settingsPixel(disabled, 4, gtk_widget_get_height(disabled) / 2);
  EXPECT_NEAR(dimmed[3], 255 / 2, 2) << "half opacity";

  // The padding at the button's edge reacts to a click as its label does.
  settingsClick(standard);
  EXPECT_TRUE(settingsRunUntil([&] { return clicks == 1; }));
}

TEST_F(SettingsControlsTest, TheRefreshButtonRunsOncePerClickAndIgnoresClicksWhileDisabled) {
  int runs = 0;
  GtkWidget* button = SettingsRefreshButton::make(WayfernLanguage::english, [&] { ++runs; });
  gtk_widget_set_halign(button, GTK_ALIGN_START);
  scroll->append(button);
  settingsShow(window);
  EXPECT_EQ(settingsBounds(button, button).size.width, 24);
  EXPECT_EQ(settingsBounds(button, button).size.height, 24);
  EXPECT_STREQ(gtk_widget_get_tooltip_text(button), "Refresh");
  settingsClick(button);
  EXPECT_TRUE(settingsRunUntil([&] { return runs == 1; }));
  gtk_widget_set_sensitive(button, FALSE);
  settingsClick(button);
  testing::settingsRunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(runs, 1);
}

TEST_F(SettingsControlsTest, TheRefreshValueLogsThenRefreshesAndShowsASpinnerWhileRefreshing) {
  std::vector<std::string> calls;
  SettingsRefreshValue value(WayfernLanguage::english,
                             {.startRefresh = [&] { calls.push_back("refresh"); },
                              .logInteraction = [&](CorvaneTalvoTelemetryInteraction interaction) {
                                calls.push_back(std::string(rawValue(interaction)));
                              }});
  scroll->append(value.widget());
  settingsShow(window);
  ASSERT_NE(settingsFindLabel(value.widget(), "--"), nullptr);
  ASSERT_NE(value.refreshButton(), nullptr);
  settingsClick(value.refreshButton());
  EXPECT_TRUE(settingsRunUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"account_refresh_clicked", "refresh"}));
  value.setRefreshing(true);
  EXPECT_EQ(value.refreshButton(), nullptr);
  value.setRefreshing(false);
  EXPECT_NE(value.refreshButton(), nullptr);
}

// The popover of an open menu, its items laid out.
bool menuOpened(GtkWidget* menu) {
  GtkPopover* popover = gtk_menu_button_get_popover(GTK_MENU_BUTTON(menu));
  return popover && gtk_widget_get_mapped(GTK_WIDGET(popover));
}

TEST_F(SettingsControlsTest, TheMenuChecksTheSelectionAndReportsEveryChoiceEvenTheCurrentOne) {
  std::vector<int> chosen;
  SettingsSelectionMenu<int> menu({.accessibilityTitle = "Appearance",
                                   .selection = 2,
                                   .selectionTitle = "Dark",
                                   .options = {{1, "Follow System"}, {2, "Dark"}, {3, "Light"}}},
                                  [&](const int& value) { chosen.push_back(value); });
  SettingsSelectionMenu<int> unmatched({.accessibilityTitle = "Shortcut", .selection = 9,
                                        .selectionTitle = "A title the options do not have and that is long",
                                        .options = {{1, "One"}}},
                                       [](const int&) {});
  SettingsSelectionMenu<int> empty({.accessibilityTitle = "Empty", .selection = 0, .selectionTitle = "Nothing", .options = {}},
                                   [](const int&) {});
  SettingsSelectionMenu<int> disabled({.accessibilityTitle = "Off", .selection = 1, .selectionTitle = "Disabled",
                                       .options = {{1, "One"}}, .isDisabled = true},
                                      [](const int&) {});
  for (GtkWidget* widget : {menu.widget(), unmatched.widget(), empty.widget(), disabled.widget()}) scroll->append(widget);
  settingsShow(window);

  EXPECT_FALSE(menu.view().itemShowsCheckmark(0));
  EXPECT_TRUE(menu.view().itemShowsCheckmark(1));
  EXPECT_FALSE(unmatched.view().itemShowsCheckmark(0)) << "a selection among no option checks nothing";
  EXPECT_NE(settingsFindLabel(unmatched.widget(), "A title the options do not have and that is long"), nullptr);
  EXPECT_GT(gtk_widget_get_width(unmatched.widget()), gtk_widget_get_width(menu.widget())) << "one line, wider";
  EXPECT_NE(settingsFindLabel(empty.widget(), "Nothing"), nullptr);
  EXPECT_TRUE(empty.view().items().empty());

  settingsClick(menu.widget());
  ASSERT_TRUE(settingsRunUntil([&] { return menuOpened(menu.widget()); }));
  platform::testing::saveWidgetPicture(GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(menu.widget()))),
                                       controlsDark() ? "settings-menu-dark.png" : "settings-menu-light.png");
  ASSERT_EQ(menu.view().items().size(), 3u);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_width(menu.view().items()[1]) > 0; }));
  settingsClick(menu.view().items()[1]);
  ASSERT_TRUE(settingsRunUntil([&] { return chosen.size() == 1; }));
  EXPECT_EQ(chosen.front(), 2) << "the current value is reported too";
  EXPECT_TRUE(settingsRunUntil([&] { return !menuOpened(menu.widget()); }));

  settingsClick(disabled.widget());
  testing::settingsRunFor(std::chrono::milliseconds(150));
  EXPECT_FALSE(menuOpened(disabled.widget())) << "a disabled menu does not open";
}

// The test runs with fatal criticals: a sheet that touched its window after the parent window took it
// along would stop the program here.
TEST_F(SettingsControlsTest, ASheetWindowIsModalOverItsAnchorAndEndsSafelyAfterItsParentWent) {
  settingsShow(window);
  GtkWidget* anchor = gtk_button_new_with_label("anchor");
  scroll->append(anchor);
  int closeRequests = 0;
  GtkWidget* sheet = nullptr;
  settingsOpenSheetWindow(sheet, anchor, "Sheet");
  g_signal_connect(sheet, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer count) -> gboolean {
                     ++*static_cast<int*>(count);
                     return TRUE;
                   }),
                   &closeRequests);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(sheet)), window);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(sheet)));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(sheet)), "Sheet");
  gtk_window_present(GTK_WINDOW(sheet));
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(sheet); }));

  // The parent goes first and takes the sheet's window with it; the sheet ends it afterwards.
  gtk_window_destroy(window);
  window = GTK_WINDOW(gtk_window_new());
  settingsRunFor(std::chrono::milliseconds(50));
  EXPECT_EQ(sheet, nullptr) << "the slot is cleared when the window goes with its parent";
  settingsEndSheetWindow(sheet, &closeRequests);

  // Without an anchor in a window: a plain modal window, ended while shown.
  GtkWidget* lone = nullptr;
  settingsOpenSheetWindow(lone, nullptr, "Lone");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(lone)), nullptr);
  gtk_window_present(GTK_WINDOW(lone));
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(lone); }));
  GWeakRef gone;
  g_weak_ref_init(&gone, lone);
  settingsEndSheetWindow(lone, nullptr);
  EXPECT_EQ(lone, nullptr);
  EXPECT_EQ(g_weak_ref_get(&gone), nullptr) << "ending it releases the window";
  g_weak_ref_clear(&gone);
  EXPECT_EQ(closeRequests, 0);
}

}  // namespace
}  // namespace wayfern
