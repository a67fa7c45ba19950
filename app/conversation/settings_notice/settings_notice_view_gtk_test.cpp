// The settings notice banner in a window, over a real presentation of a settings file in a temporary
// data home; GTK, the presentation and the store all run in this thread under Xvfb.
#include "app/conversation/settings_notice/settings_notice_view.hpp"

#include <gtk/gtk.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/shared_ui/style/testing/rendered_colours.hpp"
#include "app/conversation/settings_notice/settings_notice_test_presentation.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/desktop/gtk/testing/widget_picture.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

class SettingsNoticeViewTest : public ::testing::Test, protected testing::SettingsNoticeTestPresentation {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  ~SettingsNoticeViewTest() override {
    if (window_) gtk_window_destroy(window_);
    view_.reset();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }

  void show(std::shared_ptr<WayfernSettingsPresentationModel> presentation) {
    presentation_ = std::move(presentation);
    view_ = std::make_unique<SettingsNoticeView>(presentation_, io_.get_executor());
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 420, -1);
    gtk_window_set_child(window_, view_->widget());
    gtk_window_present(window_);
    presentation_->start();
  }
  // Turns GTK's loop, the presentation's and the store's until `condition` holds (false when it never does).
  bool turnUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      const auto ran = pollPresentation() + (g_main_context_iteration(nullptr, FALSE) ? 1 : 0);
      if (ran == 0) std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void turnFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    turnUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  bool showsMessage() const {
    return view_->banner() && gtk_widget_get_mapped(view_->messageLabel()) &&
           view_->banner()->message == gtk_label_get_text(GTK_LABEL(view_->messageLabel()));
  }

  std::shared_ptr<WayfernSettingsPresentationModel> presentation_;
  std::unique_ptr<SettingsNoticeView> view_;
  GtkWindow* window_ = nullptr;
};

TEST_F(SettingsNoticeViewTest, AnOpenSettingsFolderIsShownWithACopyableWrappedMessage) {
  placeSettings(testing::settingsFixtureText(13));
  ::chmod(settingsDirectory().c_str(), 0755);
  show(presentationOverFile());
  ASSERT_TRUE(turnUntil([&] { return showsMessage(); }));
  ::chmod(settingsDirectory().c_str(), 0700);
  EXPECT_THAT(view_->banner()->message, ::testing::HasSubstr("~/Corvane Talvo/Settings is not private to you"));
  EXPECT_TRUE(gtk_label_get_selectable(GTK_LABEL(view_->messageLabel()))) << "the path can be copied";
  // The whole sentence fits the window's width: wrapped onto lines, not cut off.
  GtkWidget* label = view_->messageLabel();
  ASSERT_TRUE(turnUntil([&] { return gtk_widget_get_height(label) > 0; }));
  EXPECT_GT(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(label))), 1);
  EXPECT_LE(gtk_widget_get_width(label), gtk_widget_get_width(GTK_WIDGET(window_)));
  int layoutWidth = 0, layoutHeight = 0;
  pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(label)), &layoutWidth, &layoutHeight);
  EXPECT_LE(layoutWidth, gtk_widget_get_width(label));
  EXPECT_LE(layoutHeight, gtk_widget_get_height(label));
}

TEST_F(SettingsNoticeViewTest, UsableSettingsShowNothing) {
  show(presentationOverFile());
  ASSERT_TRUE(turnUntil([&] { return presentation_->globalShortcut().has_value(); }));
  turnFor(50ms);
  EXPECT_FALSE(view_->banner());
  EXPECT_FALSE(gtk_widget_get_visible(view_->widget()));
}

// The banner brings its own look, in a window that installs no other sheet: its contents sit 12 px in
// from the edges of its tinted box.
TEST_F(SettingsNoticeViewTest, TheBannerIsPaddedInsideItsOwnBox) {
  show(presentationOver(WayfernSettingsAccess::unavailable({})));
  ASSERT_TRUE(turnUntil([&] { return showsMessage(); }));
  ASSERT_TRUE(turnUntil([&] { return gtk_widget_get_width(view_->messageLabel()) > 0; })) << "laid out";
  GtkWidget* icon = gtk_widget_get_first_child(view_->widget());
  graphene_rect_t box, iconBounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(view_->widget(), view_->widget(), &box));
  ASSERT_TRUE(gtk_widget_compute_bounds(icon, view_->widget(), &iconBounds));
  EXPECT_FLOAT_EQ(iconBounds.origin.x - box.origin.x, 12);
  EXPECT_FLOAT_EQ(iconBounds.origin.y - box.origin.y, 12);
}

// The banner's text against its background, rendered as on screen, in the light and the dark appearance.
TEST_F(SettingsNoticeViewTest, TheMessageIsReadableInEitherAppearance) {
  show(presentationOver(WayfernSettingsAccess::unavailable({})));
  ASSERT_TRUE(turnUntil([&] { return showsMessage(); }));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    const auto colours = testing::renderColours(GTK_WIDGET(window_), GTK_WIDGET(window_),
                                                [&](const std::function<bool()>& condition) { return turnUntil(condition); });
    ASSERT_TRUE(colours) << "the window painted no frame";
    platform::testing::saveWidgetPicture(GTK_WIDGET(window_), dark ? "settings-notice-dark.png" : "settings-notice-light.png");
    EXPECT_EQ(colours->backgroundLuminance < 0.2, dark) << "background luminance " << colours->backgroundLuminance;
    EXPECT_GE(colours->textContrast, 4.5) << "the message is hard to read";
  }
}

}  // namespace
}  // namespace wayfern
