// The menu bar a window shows follows the interface language after the window was made: the language's
// titles reach the window's own menu bar, not only the application's model.
#include "app/shell/application/application_menu_bar.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

// The texts of the labels under `widget`, in widget order.
void collectLabels(GtkWidget* widget, std::vector<std::string>& labels) {
  if (GTK_IS_LABEL(widget)) labels.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    collectLabels(child, labels);
  }
}

// The labels of the window's menu bar: each menu's title, then its entries.
std::vector<std::string> menuBarLabels(GtkWidget* window) {
  std::vector<std::string> titles;
  for (GtkWidget* child = gtk_widget_get_first_child(window); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER_MENU_BAR(child)) collectLabels(child, titles);
    for (GtkWidget* inner = gtk_widget_get_first_child(child); inner; inner = gtk_widget_get_next_sibling(inner)) {
      if (GTK_IS_POPOVER_MENU_BAR(inner)) collectLabels(inner, titles);
    }
  }
  return titles;
}

TEST(ApplicationMenuBarTest, AWindowShownBeforeTheLanguageChangedShowsTheNewTitles) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  GtkApplication* application = gtk_application_new("ai.corvane.talvo.menu-bar-test", G_APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
  GMenu* bar = g_menu_new();
  fillApplicationMenuBar(bar, WayfernLanguage::english);
  gtk_application_set_menubar(application, G_MENU_MODEL(bar));
  GtkWidget* window = gtk_application_window_new(application);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  gtk_window_present(GTK_WINDOW(window));
  for (int i = 0; i < 200 && !gtk_widget_get_mapped(window); ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(menuBarLabels(window),
            (std::vector<std::string>{"File", "New Task", "Quit Corvane Talvo", "Window", "Show Home"}));

  for (const auto& [language, labels] :
       {std::pair{WayfernLanguage::hebrew,
                  std::vector<std::string>{"קובץ", "משימה חדשה", "צא מ-Corvane Talvo", "חלון", "הצג את דף הבית"}},
        std::pair{WayfernLanguage::german,
                  std::vector<std::string>{"File", "New Task", "Quit Corvane Talvo", "Window", "Show Home"}}}) {
    fillApplicationMenuBar(bar, language);
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(menuBarLabels(window), labels) << localeIdentifier(language);
  }
  gtk_window_destroy(GTK_WINDOW(window));
  g_object_unref(bar);
  g_object_unref(application);
}

}  // namespace
}  // namespace wayfern
