// The capsule tooltip in a real window: one line at its full width, its fill with and without
// transparency, and out of the way of the pointer and of accessibility.
#include "app/shared_ui/widgets/capsule_tooltip_surface.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace wayfern {
namespace {

using platform::testing::runMainLoopUntil;

class CapsuleTooltipSurfaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }
  CapsuleTooltipSurfaceTest() {
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 120, 60);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_window_set_child(GTK_WINDOW(window_), box_);
  }
  ~CapsuleTooltipSurfaceTest() override {
    gtk_window_destroy(GTK_WINDOW(window_));
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
  }

  // Shows the tooltips in one window narrower than their texts.
  void show(std::initializer_list<CapsuleTooltipSurface*> tooltips) {
    for (auto* tooltip : tooltips) gtk_box_append(GTK_BOX(box_), tooltip->widget());
    gtk_window_present(GTK_WINDOW(window_));
    EXPECT_TRUE(runMainLoopUntil([&] {
      return std::ranges::all_of(tooltips, [](auto* tooltip) { return gtk_widget_get_width(tooltip->widget()) > 0; });
    }));
  }

  // The premultiplied BGRA pixel of the rendered tooltip at (x, y).
  static std::vector<std::uint8_t> pixel(GtkWidget* widget, int x, int y) {
    GdkTexture* texture = platform::testing::renderedWidgetTexture(widget);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(gdk_texture_get_width(texture)) * gdk_texture_get_height(texture) * 4);
    gdk_texture_download(texture, bytes.data(), static_cast<gsize>(gdk_texture_get_width(texture)) * 4);
    const auto* at = &bytes[(static_cast<std::size_t>(y) * gdk_texture_get_width(texture) + x) * 4];
    std::vector<std::uint8_t> result(at, at + 4);
    g_object_unref(texture);
    return result;
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
};

TEST_F(CapsuleTooltipSurfaceTest, ALongTextWidensTheTooltipOnOneLineInsteadOfWrapping) {
  CapsuleTooltipSurface shortTip("Update", false);
  CapsuleTooltipSurface longTip("A new version is ready to install when you restart the application", false);
  show({&shortTip, &longTip});
  platform::testing::saveWidgetPicture(window_, std::getenv("GTK_THEME") ? "capsule-tooltip-dark.png" : "capsule-tooltip-light.png");
  EXPECT_GT(gtk_widget_get_width(longTip.widget()), 300) << "wider than its window";
  EXPECT_GE(gtk_widget_get_width(longTip.label()), 300);
  EXPECT_EQ(gtk_widget_get_height(longTip.widget()), gtk_widget_get_height(shortTip.widget())) << "one line";
  // Twelve on each side, six above and below.
  graphene_rect_t capsule, text;
  ASSERT_TRUE(gtk_widget_compute_bounds(shortTip.widget(), shortTip.widget(), &capsule));
  ASSERT_TRUE(gtk_widget_compute_bounds(shortTip.label(), shortTip.widget(), &text));
  EXPECT_FLOAT_EQ(capsule.size.width - text.size.width, 24);
  EXPECT_FLOAT_EQ(capsule.size.height - text.size.height, 12);
  EXPECT_FLOAT_EQ(text.origin.x - capsule.origin.x, 12);
  EXPECT_FALSE(gtk_widget_get_can_target(longTip.widget()));
}

TEST_F(CapsuleTooltipSurfaceTest, WithLessTransparencyTheCapsuleIsFilledPlainly) {
  CapsuleTooltipSurface plain("Update", true);
  CapsuleTooltipSurface material("Update", false);
  show({&plain, &material});
  // In the padding above the text, halfway along: the capsule's fill.
  const auto plainFill = pixel(plain.widget(), gtk_widget_get_width(plain.widget()) / 2, 2);
  const auto materialFill = pixel(material.widget(), gtk_widget_get_width(material.widget()) / 2, 2);
  EXPECT_EQ(plainFill, (std::vector<std::uint8_t>{0, 0, 0, 255})) << "black, opaque, in the light scheme";
  EXPECT_GT(materialFill[2], 10) << "black at 90% over the lighter material";
  EXPECT_LT(materialFill[2], 60);
}

}  // namespace
}  // namespace wayfern
