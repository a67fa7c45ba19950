// Draws the arrow and the capsule button in a real window, light and dark, and reads the pixels back.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shared_ui/style/corvane_talvo_guidance_up_arrow.hpp"
#include "app/shared_ui/style/corvane_talvo_primary_capsule_button_style.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {
namespace {

using testing::RenderedPixels;

class SharedStylesRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run"; }

  void TearDown() override {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }

  // Shows the widgets in a window of the scheme and renders the window's content.
  static RenderedPixels render(bool dark, GtkWidget* arrow, GtkWidget* button, const char* pngName) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    GtkWidget* window = gtk_window_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
    gtk_widget_set_margin_start(box, 16);
    gtk_widget_set_margin_end(box, 16);
    gtk_widget_set_margin_top(box, 16);
    gtk_widget_set_margin_bottom(box, 16);
    gtk_box_append(GTK_BOX(box), arrow);
    gtk_box_append(GTK_BOX(box), button);
    gtk_window_set_child(GTK_WINDOW(window), box);
    // The surface these styles are drawn on.
    SrgbColor surface = std::get<SrgbColor>(conversationSurface(dark ? ColorScheme::dark : ColorScheme::light));
    const GdkRGBA background{static_cast<float>(surface.red), static_cast<float>(surface.green),
                             static_cast<float>(surface.blue), 1};
    RenderedPixels pixels = testing::renderShownWidget(window, box, background, pngName);
    gtk_window_destroy(GTK_WINDOW(window));
    return pixels;
  }
};

TEST_F(SharedStylesRenderTest, CapsuleIsDarkOnLightAndLightOnDarkBesideTheBlueArrow) {
  struct Case {
    bool dark;
    std::uint32_t capsuleFill;
    const char* png;
  };
  for (const auto& c :
       {Case{false, 0x000000, "shared-styles-light.png"}, Case{true, 0xFFFFFF, "shared-styles-dark.png"}}) {
    SCOPED_TRACE(c.png);
    GtkWidget* arrow = CorvaneTalvoGuidanceUpArrow::newWidget();
    GtkWidget* button = gtk_button_new_with_label("Upgrade");
    CorvaneTalvoPrimaryCapsuleButtonStyle::apply(GTK_BUTTON(button));
    RenderedPixels pixels = render(c.dark, arrow, button, c.png);
    ASSERT_GT(pixels.width, 0);

    // The arrow comes first: blue inside its head.
    EXPECT_EQ(pixels.rgb(11, 9), 0x0F7AFAu);
    // The capsule's fill near its left end, clear of the label and the rounded corner.
    int capsuleX = CorvaneTalvoGuidanceUpArrow::frameWidth + 16 + 6;
    int capsuleY = pixels.height / 2;
    EXPECT_EQ(pixels.rgb(capsuleX, capsuleY), c.capsuleFill);
  }
}

}  // namespace
}  // namespace wayfern
