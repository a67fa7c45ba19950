// The toolbarless chrome on real GTK windows on the suite's desktop (Xvfb, openbox): the window keeps
// its buttons over content that starts at its top edge, with no title or frame of the window manager;
// a title bar attached later goes at once; a window the chrome left is no longer followed; clicks reach
// what lies beneath the chrome's widget. Screenshots of the settings window in it, light and dark.
#include "app/companion/desktop/window_chrome/macos_toolbarless_full_size_window_chrome.hpp"

#include <gtest/gtest.h>

#include <gdk/x11/gdkx.h>

#include "app/companion/desktop/window_chrome/gtk_window_chrome_target.hpp"
#include "app/settings_window/window/testing/settings_page_window.hpp"
#include "foundation/testing/temporary_directory.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/gtk_window_xid.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ToolbarlessWindowChromeDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::startOverlayDesktop(desktop_); }
  static void TearDownTestSuite() { testing::endOverlayDesktop(desktop_); }
  ~ToolbarlessWindowChromeDisplayTest() override {
    for (auto* window : windows_) gtk_window_destroy(window);
    testing::pumpFor(100ms);
  }

  GtkWindow* shownWindow(GtkWidget* child, int width = 500, int height = 360) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    windows_.push_back(window);
    gtk_window_set_title(window, "A Window Title");
    gtk_window_set_default_size(window, width, height);
    gtk_window_set_child(window, child);
    gtk_window_present(window);
    EXPECT_TRUE(testing::pumpUntil([&] { return testing::xidOf(window) != 0 && server().frameOf(testing::xidOf(window)); }));
    testing::pumpFor(200ms);
    return window;
  }
  static testing::ServerView& server() { return *desktop_.server; }
  static std::vector<std::string> buttonsOf(GtkWidget* header) {
    std::vector<std::string> names;
    std::vector<GtkWidget*> pending{header};
    while (!pending.empty()) {
      GtkWidget* widget = pending.back();
      pending.pop_back();
      if (GTK_IS_BUTTON(widget) && gtk_widget_get_mapped(widget)) {
        for (const char* kind : {"close", "minimize", "maximize"}) {
          if (gtk_widget_has_css_class(widget, kind)) names.emplace_back(kind);
        }
      }
      for (GtkWidget* child = gtk_widget_get_last_child(widget); child; child = gtk_widget_get_prev_sibling(child)) {
        pending.push_back(child);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static testing::OverlayDesktop desktop_;
  std::vector<GtkWindow*> windows_;
};

testing::OverlayDesktop ToolbarlessWindowChromeDisplayTest::desktop_;

TEST_F(ToolbarlessWindowChromeDisplayTest, TheWindowKeepsItsButtonsOverContentFromItsTopEdgeWithoutATitleOrFrame) {
  GtkWidget* content = gtk_label_new("content");
  gtk_widget_set_valign(content, GTK_ALIGN_FILL);
  GtkWindow* window = shownWindow(MacOSToolbarlessFullSizeWindowChrome::embed(content));
  GtkWidget* header = GtkWindowChromeTarget::headerBarOf(window);
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(gtk_widget_has_css_class(header, "toolbarless-transparent"));
  EXPECT_TRUE(gtk_widget_has_css_class(header, "flat"));
  EXPECT_EQ(buttonsOf(header), (std::vector<std::string>{"close", "maximize", "minimize"}));
  GtkWindowChromeTarget target(window);
  EXPECT_TRUE(target.isTitleHidden());
  EXPECT_FALSE(target.hasToolbar());
  // The content starts at the window's top edge, under the header bar.
  graphene_rect_t bounds{};
  ASSERT_TRUE(gtk_widget_compute_bounds(content, GTK_WIDGET(window), &bounds));
  EXPECT_EQ(bounds.origin.y, 0);
  // The window manager draws no title bar: the window is its own top-level frame's size.
  const auto frame = server().frameOf(testing::xidOf(window));
  const auto outer = server().frameOf(server().topLevelOf(testing::xidOf(window)));
  ASSERT_TRUE(frame && outer);
  EXPECT_EQ(outer->height, frame->height);

  // A window that cannot be resized or closed keeps only the buttons it has.
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_deletable(window, FALSE);
  testing::pumpFor(100ms);
  EXPECT_EQ(buttonsOf(header), (std::vector<std::string>{"minimize"}));
}

TEST_F(ToolbarlessWindowChromeDisplayTest, ATitleBarAttachedLaterGoesAndAWindowInTheChromeIsNotWrittenAgain) {
  GtkWindow* window = shownWindow(MacOSToolbarlessFullSizeWindowChrome::embed(gtk_label_new("content")));
  GtkWidget* header = GtkWindowChromeTarget::headerBarOf(window);
  ASSERT_NE(header, nullptr);
  int titlebarWrites = 0, childWrites = 0;
  g_signal_connect(window, "notify::titlebar", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }),
                   &titlebarWrites);
  g_signal_connect(window, "notify::child", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) { ++*static_cast<int*>(count); }),
                   &childWrites);
  // A change of the window that leaves the chrome as it is: nothing is written.
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_decorated(window, TRUE);
  EXPECT_EQ(titlebarWrites, 0);
  EXPECT_EQ(childWrites, 0);
  EXPECT_EQ(GtkWindowChromeTarget::headerBarOf(window), header);

  // A header bar with tools of its own given to the window is taken off the screen again at once.
  GtkWidget* toolbar = gtk_header_bar_new();
  gtk_header_bar_pack_start(GTK_HEADER_BAR(toolbar), gtk_button_new_with_label("Tool"));
  gtk_window_set_titlebar(window, toolbar);
  EXPECT_FALSE(GtkWindowChromeTarget(window).hasToolbar());
  EXPECT_FALSE(gtk_widget_get_visible(toolbar));
  EXPECT_EQ(titlebarWrites, 1);  // only the one given
  EXPECT_EQ(GtkWindowChromeTarget::headerBarOf(window), header);
}

TEST_F(ToolbarlessWindowChromeDisplayTest, MovedToAnotherWindowTheChromeFollowsThatOneOnly) {
  GtkWidget* chrome = MacOSToolbarlessFullSizeWindowChrome::makeView();
  g_object_ref(chrome);
  GtkWidget* firstBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(firstBox), chrome);
  GtkWindow* first = shownWindow(firstBox);
  ASSERT_NE(GtkWindowChromeTarget::headerBarOf(first), nullptr);

  GtkWidget* secondBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWindow* second = shownWindow(secondBox);
  EXPECT_EQ(GtkWindowChromeTarget::headerBarOf(second), nullptr);
  // The first window's content is wrapped now: the chrome's box sits inside the overlay.
  gtk_box_remove(GTK_BOX(gtk_widget_get_parent(chrome)), chrome);
  gtk_box_append(GTK_BOX(secondBox), chrome);
  g_object_unref(chrome);
  EXPECT_NE(GtkWindowChromeTarget::headerBarOf(second), nullptr);

  GtkWidget* toolbar = gtk_header_bar_new();
  gtk_window_set_titlebar(first, toolbar);
  EXPECT_TRUE(gtk_widget_get_visible(toolbar)) << "the window the chrome left is still followed";
  GtkWidget* secondToolbar = gtk_header_bar_new();
  gtk_window_set_titlebar(second, secondToolbar);
  EXPECT_FALSE(gtk_widget_get_visible(secondToolbar));
}

TEST_F(ToolbarlessWindowChromeDisplayTest, AClickOnTheChromesWidgetReachesTheButtonBeneathIt) {
  GtkWidget* button = gtk_button_new_with_label("Beneath");
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), button);
  GtkWidget* chrome = MacOSToolbarlessFullSizeWindowChrome::makeView();
  gtk_widget_set_size_request(chrome, 200, 120);  // covers the button where it is clicked
  gtk_widget_set_halign(chrome, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(chrome, GTK_ALIGN_END);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), chrome);
  GtkWindow* window = shownWindow(overlay, 400, 300);
  int clicks = 0;
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer count) { ++*static_cast<int*>(count); }), &clicks);
  graphene_rect_t bounds{};
  ASSERT_TRUE(gtk_widget_compute_bounds(chrome, GTK_WIDGET(window), &bounds));
  const auto frame = server().frameOf(testing::xidOf(window)).value();
  ASSERT_TRUE(testing::pressAt(*desktop_.session, frame.x + int(bounds.origin.x + bounds.size.width / 2),
                               frame.y + int(bounds.origin.y + bounds.size.height / 2), 1));
  EXPECT_TRUE(testing::pumpUntil([&] { return clicks == 1; }));
}

TEST_F(ToolbarlessWindowChromeDisplayTest, TheSettingsWindowInTheChromeLightAndDark) {
  foundation::testing::TemporaryDirectory folder;
  GtkSettings* settings = gtk_settings_get_default();
  for (const bool dark : {false, true}) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    SettingsNavigationState navigation;
    auto root = testing::settingsRootShowingPage(navigation, SettingsPage::general, [] { return SettingsPageContent{}; });
    GtkWindow* window = shownWindow(MacOSToolbarlessFullSizeWindowChrome::embed(root->widget()), 720, 520);
    gtk_window_set_title(window, "Settings");
    testing::pumpFor(300ms);
    ASSERT_NE(GtkWindowChromeTarget::headerBarOf(window), nullptr);
    testing::screenshot(*desktop_.session, dark ? "settings-chrome-dark.png" : "settings-chrome-light.png", folder.path());
    gtk_window_destroy(window);
    windows_.clear();
    testing::pumpFor(100ms);
  }
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

}  // namespace
}  // namespace wayfern
