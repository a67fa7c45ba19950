// The title buttons of a window in the toolbarless chrome (the conversation and settings windows) under a
// virtual display, with GTK's test accessibility context, which keeps what assistive technology is told.
#include "app/shell/application/window_title_button_names.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/companion/desktop/window_chrome/macos_toolbarless_full_size_window_chrome.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

// The title buttons GTK shows, outside the hidden copies a view may keep to hold their room.
GtkWidget* titleButton(GtkWidget* widget, const char* kind) {
  if (!gtk_widget_get_visible(widget) || !gtk_widget_get_child_visible(widget)) return nullptr;
  if (GTK_IS_BUTTON(widget) && gtk_widget_has_css_class(widget, kind) && GTK_IS_WINDOW_CONTROLS(gtk_widget_get_parent(widget))) {
    return widget;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = titleButton(child, kind)) return found;
  }
  return nullptr;
}

// Empty when the button is named `name` for assistive technology, else what it is named.
std::string misnamed(GtkWidget* button, const char* name) {
  char* fault = gtk_test_accessible_check_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name);
  std::string shown = fault ? fault : "";
  g_free(fault);
  return shown;
}

class WindowTitleButtonNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gtk_init();
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 640, 400);
    gtk_window_set_child(window_, MacOSToolbarlessFullSizeWindowChrome::embed(gtk_label_new("content")));
    gtk_window_present(window_);
    ASSERT_TRUE(platform::testing::runMainLoopUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }));
  }
  void TearDown() override { gtk_window_destroy(window_); }

  GtkWindow* window_ = nullptr;
};

TEST_F(WindowTitleButtonNamesTest, TheTitleButtonsAreNamedInTheInterfaceLanguageAndStaySoWhenGtkMakesThemAgain) {
  nameWindowTitleButtons(window_, WayfernLanguage::hebrew);
  GtkWidget* close = titleButton(GTK_WIDGET(window_), "close");
  ASSERT_NE(close, nullptr) << "the chrome shows no close button";
  EXPECT_EQ(misnamed(close, "סגירה"), "");
  if (GtkWidget* minimize = titleButton(GTK_WIDGET(window_), "minimize")) {
    EXPECT_EQ(misnamed(minimize, "מזעור"), "");
  }
  if (GtkWidget* maximize = titleButton(GTK_WIDGET(window_), "maximize")) {
    EXPECT_EQ(misnamed(maximize, "הגדלה"), "");
  }

  // A window that cannot be closed has no close button; allowed again, GTK makes a new one.
  gtk_window_set_deletable(window_, FALSE);
  ASSERT_TRUE(platform::testing::runMainLoopUntil([&] { return titleButton(GTK_WIDGET(window_), "close") == nullptr; }));
  gtk_window_set_deletable(window_, TRUE);
  ASSERT_TRUE(platform::testing::runMainLoopUntil([&] { return titleButton(GTK_WIDGET(window_), "close") != nullptr; }));
  close = titleButton(GTK_WIDGET(window_), "close");
  EXPECT_EQ(misnamed(close, "סגירה"), "") << "the button made again";

  nameWindowTitleButtons(window_, WayfernLanguage::arabic);
  EXPECT_EQ(misnamed(close, "إغلاق"), "");
  nameWindowTitleButtons(window_, WayfernLanguage::english);
  EXPECT_EQ(misnamed(close, "Close"), "");
}

}  // namespace
}  // namespace wayfern
