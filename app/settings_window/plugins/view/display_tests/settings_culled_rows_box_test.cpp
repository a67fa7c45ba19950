// The culled rows box in a real window under a virtual display: whatever scrolling or a change of the
// page above it brings into view is drawn, as the window's renderer shows it.
#include "app/settings_window/plugins/view/settings_culled_rows_box.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

constexpr int kRows = 120;
constexpr int kRowHeight = 40;
constexpr int kSpacing = 4;
constexpr int kViewHeight = 300;

class SettingsCulledRowsBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  void SetUp() override {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, ".culled-test-row { background: #ff0000; } .culled-test-page { background: #ffffff; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 300, kViewHeight);
    scroll_ = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(page, "culled-test-page");
    spacer_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(spacer_, -1, 2000);
    gtk_box_append(GTK_BOX(page), spacer_);
    rows_ = settingsCulledRowsBox(kSpacing);
    for (int row = 0; row < kRows; ++row) {
      GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
      gtk_widget_add_css_class(widget, "culled-test-row");
      gtk_widget_set_size_request(widget, -1, kRowHeight);
      gtk_box_append(GTK_BOX(rows_), widget);
    }
    gtk_box_append(GTK_BOX(page), rows_);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll_), page);
    gtk_window_set_child(window_, scroll_);
    testing::settingsShow(window_);
  }
  void TearDown() override { gtk_window_destroy(window_); }

  void scrollTo(double value) {
    gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_)), value);
    testing::settingsRunFor(150ms);
  }
  // Where the rows start within the scrolled content.
  double rowsTop() const {
    graphene_point_t point{};
    const graphene_point_t origin{0, 0};
    EXPECT_TRUE(gtk_widget_compute_point(rows_, gtk_widget_get_parent(rows_), &origin, &point));
    return point.y;
  }
  // The share of a column of the scrolled window, as its window draws it, that is a row's red.
  double redShare() const {
    int red = 0;
    for (int y = 0; y < kViewHeight; y += 2) {
      const auto pixel = testing::settingsPixel(scroll_, 50, y);
      if (pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60) ++red;
    }
    return static_cast<double>(red) / (kViewHeight / 2);
  }

  GtkWindow* window_ = nullptr;
  GtkWidget* scroll_ = nullptr;
  GtkWidget* spacer_ = nullptr;
  GtkWidget* rows_ = nullptr;
};

TEST_F(SettingsCulledRowsBoxTest, DrawsTheRowsScrollingBringsIntoView) {
  // Above the rows: nothing of them shows.
  EXPECT_LT(redShare(), 0.05);
  const double top = rowsTop();
  const double listHeight = kRows * (kRowHeight + kSpacing);
  // Into the first rows, then jumps far beyond what was drawn, down and back up.
  for (const double value : {top, top + listHeight / 2, top + listHeight - kViewHeight, top + 3 * kViewHeight}) {
    SCOPED_TRACE(value);
    scrollTo(value);
    EXPECT_GT(redShare(), 0.8);
  }
}

TEST_F(SettingsCulledRowsBoxTest, DrawsTheRowsAChangeAboveMovesIntoView) {
  // The rows lie below the window; the page above them shrinks, so they move up into it unscrolled.
  gtk_widget_set_size_request(spacer_, -1, 0);
  testing::settingsRunFor(150ms);
  EXPECT_GT(redShare(), 0.8);
}

TEST_F(SettingsCulledRowsBoxTest, DrawsEveryRowOutsideAScrolledWindow) {
  GtkWidget* lone = settingsCulledRowsBox(0);
  g_object_ref_sink(lone);
  for (int row = 0; row < 3; ++row) {
    GtkWidget* widget = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(widget, "culled-test-row");
    gtk_widget_set_size_request(widget, 100, kRowHeight);
    gtk_box_append(GTK_BOX(lone), widget);
  }
  GtkWindow* plain = GTK_WINDOW(gtk_window_new());
  gtk_window_set_child(plain, lone);
  testing::settingsShow(plain);
  for (const int y : {kRowHeight / 2, kRowHeight * 5 / 2}) {
    const auto pixel = testing::settingsPixel(lone, 50, y);
    EXPECT_GT(pixel[0], 200) << y;
    EXPECT_LT(pixel[1], 60) << y;
  }
  gtk_window_destroy(plain);
  g_object_unref(lone);
}

}  // namespace
}  // namespace wayfern
