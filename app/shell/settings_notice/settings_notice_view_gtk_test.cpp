// The settings notice banner in a window, over a real presentation of a settings file in a temporary
// data home; GTK, the presentation and the store all run in this thread under Xvfb.
#include "app/shell/settings_notice/settings_notice_view.hpp"

#include <gtk/gtk.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "app/shell/settings_notice/settings_notice_test_presentation.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

double settingsNoticeLuminance(const std::uint8_t* bgra) {
  const auto linear = [](std::uint8_t byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(bgra[2]) + 0.7152 * linear(bgra[1]) + 0.0722 * linear(bgra[0]);
}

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
  // Turns GTK's loop, the presentation's and the store's until `condition` holds, for at most 10 s.
  bool turnUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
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

// The banner's text against its background, rendered as on screen, in the light and the dark appearance.
TEST_F(SettingsNoticeViewTest, TheMessageIsReadableInEitherAppearance) {
  show(presentationOver(WayfernSettingsAccess::unavailable({})));
  ASSERT_TRUE(turnUntil([&] { return showsMessage(); }));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    GtkWidget* window = GTK_WIDGET(window_);
    // The first layout can take longer than a fixed wait (fonts are loaded for it): it is awaited.
    ASSERT_TRUE(turnUntil([&] { return gtk_widget_get_width(window) > 0 && gtk_widget_get_height(window) > 0; }));
    turnFor(100ms);
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const int width = gtk_widget_get_width(window), height = gtk_widget_get_height(window);
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &area);
    const int textureWidth = gdk_texture_get_width(texture), textureHeight = gdk_texture_get_height(texture);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(textureWidth) * textureHeight * 4);
    gdk_texture_download(texture, bytes.data(), static_cast<gsize>(textureWidth) * 4);
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);

    // The most common colour is the background; the farthest from it, the text.
    std::map<std::uint32_t, int> counts;
    for (std::size_t index = 0; index + 3 < bytes.size(); index += 4) {
      std::uint32_t key;
      std::memcpy(&key, &bytes[index], 4);
      ++counts[key];
    }
    const auto luminanceOf = [](std::uint32_t key) { return settingsNoticeLuminance(reinterpret_cast<const std::uint8_t*>(&key)); };
    const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    const double backgroundLuminance = luminanceOf(background);
    double contrast = 0;
    for (const auto& entry : counts) {
      const double a = luminanceOf(entry.first);
      contrast = std::max(contrast, (std::max(a, backgroundLuminance) + 0.05) / (std::min(a, backgroundLuminance) + 0.05));
    }
    EXPECT_EQ(backgroundLuminance < 0.2, dark) << "background luminance " << backgroundLuminance;
    EXPECT_GE(contrast, 4.5) << "the message is hard to read";
  }
}

}  // namespace
}  // namespace wayfern
