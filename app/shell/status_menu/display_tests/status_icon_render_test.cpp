// The status item's application icon from the package, drawn as panels draw status icons: a panel that
// draws symbolic icons gives it its own foreground colour, and one that draws the file as it is still
// shows it on light and dark panels alike.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

// The symbolic icon as the package carries it.
std::filesystem::path packagedSymbolicIcon() {
  return std::filesystem::path(foundation::testing::buildPath("CT_PACKAGE_ICONS")) / "WayfernMenuBarIcon-symbolic.svg";
}

constexpr int kPanelSize = 24;
constexpr int kIconSize = 18;

struct Panel {
  const char* name;
  GdkRGBA background;
  GdkRGBA foreground;
};

double linearChannel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(double red, double green, double blue) {
  return 0.2126 * linearChannel(red) + 0.7152 * linearChannel(green) + 0.0722 * linearChannel(blue);
}

double contrast(double first, double second) {
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// What the icon drawn on a panel gives: the greatest contrast of any pixel to the panel, and the share of
// pixels in the foreground colour.
struct DrawnPanel {
  double strongestContrast = 0;
  double shareOfForeground = 0;
};

DrawnPanel drawPanel(const Panel& panel, const std::function<void(GtkSnapshot*)>& drawIcon) {
  GtkSnapshot* snapshot = gtk_snapshot_new();
  const graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, kPanelSize, kPanelSize);
  gtk_snapshot_append_color(snapshot, &panel.background, &area);
  const graphene_point_t offset = GRAPHENE_POINT_INIT((kPanelSize - kIconSize) / 2.0f, (kPanelSize - kIconSize) / 2.0f);
  gtk_snapshot_translate(snapshot, &offset);
  drawIcon(snapshot);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPanelSize, kPanelSize);
  cairo_t* cairo = cairo_create(surface);
  gsk_render_node_draw(node, cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
    cairo_surface_write_to_png(surface, (std::string(directory) + "/status-icon-" + panel.name + ".png").c_str());
  }

  DrawnPanel drawn;
  const double panelLuminance = relativeLuminance(panel.background.red, panel.background.green, panel.background.blue);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int foreground = 0;
  for (int y = 0; y < kPanelSize; ++y) {
    for (int x = 0; x < kPanelSize; ++x) {
      const auto* pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
      const double red = ((*pixel >> 16) & 0xFF) / 255.0, green = ((*pixel >> 8) & 0xFF) / 255.0,
                   blue = (*pixel & 0xFF) / 255.0;
      drawn.strongestContrast = std::max(drawn.strongestContrast, contrast(relativeLuminance(red, green, blue), panelLuminance));
      const double distance = std::max({std::abs(red - panel.foreground.red), std::abs(green - panel.foreground.green),
                                        std::abs(blue - panel.foreground.blue)});
      if (distance < 0.05) ++foreground;
    }
  }
  drawn.shareOfForeground = static_cast<double>(foreground) / (kPanelSize * kPanelSize);
  cairo_surface_destroy(surface);
  gsk_render_node_unref(node);
  return drawn;
}

constexpr Panel kDarkPanel{"dark", {0.17f, 0.17f, 0.17f, 1}, {0.93f, 0.93f, 0.93f, 1}};
constexpr Panel kLightPanel{"light", {0.96f, 0.96f, 0.95f, 1}, {0.18f, 0.20f, 0.21f, 1}};

TEST(StatusIconRenderTest, PanelsThatDrawSymbolicIconsGiveTheIconTheirForeground) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  // GTK 3 panels give symbolic colours to the file found by name in the item's icon folder; GTK 4.8 only
  // to files it finds in an icon theme's folders, so here the package's file is found through one.
  foundation::testing::TemporaryDirectory themes;
  const auto status = themes.path() / "hicolor" / "scalable" / "status";
  std::filesystem::create_directories(status);
  std::filesystem::create_symlink(packagedSymbolicIcon(),
                                  status / "WayfernMenuBarIcon-symbolic.svg");
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  gtk_icon_theme_add_search_path(theme, themes.path().c_str());
  GtkIconPaintable* icon = gtk_icon_theme_lookup_icon(theme, "WayfernMenuBarIcon-symbolic", nullptr, kIconSize, 1,
                                                      GTK_TEXT_DIR_NONE, GtkIconLookupFlags{});
  ASSERT_TRUE(gtk_icon_paintable_is_symbolic(icon)) << "the package's icon is not a symbolic icon";
  for (const Panel& panel : {kDarkPanel, kLightPanel}) {
    SCOPED_TRACE(panel.name);
    const auto drawn = drawPanel(panel, [&](GtkSnapshot* snapshot) {
      gtk_symbolic_paintable_snapshot_symbolic(GTK_SYMBOLIC_PAINTABLE(icon), snapshot, kIconSize, kIconSize,
                                               &panel.foreground, 1);
    });
    EXPECT_GT(drawn.shareOfForeground, 0.05);
    EXPECT_GT(drawn.strongestContrast, 7.0);
  }
  g_object_unref(icon);
}

TEST(StatusIconRenderTest, PanelsThatDrawTheFileAsItIsShowItOnLightAndDarkPanels) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  GError* error = nullptr;
  GdkTexture* texture = gdk_texture_new_from_filename(packagedSymbolicIcon().c_str(), &error);
  ASSERT_NE(texture, nullptr) << (error ? error->message : "");
  // Non-text contrast: at least 3 to 1 on either panel.
  for (const Panel& panel : {Panel{"plain-dark", kDarkPanel.background, {}}, Panel{"plain-light", {1, 1, 1, 1}, {}}}) {
    SCOPED_TRACE(panel.name);
    const auto drawn = drawPanel(panel, [&](GtkSnapshot* snapshot) {
      gdk_paintable_snapshot(GDK_PAINTABLE(texture), snapshot, kIconSize, kIconSize);
    });
    EXPECT_GE(drawn.strongestContrast, 3.0);
  }
  g_object_unref(texture);
}

}  // namespace
}  // namespace wayfern
