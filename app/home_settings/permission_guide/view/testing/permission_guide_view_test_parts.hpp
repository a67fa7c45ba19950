#pragma once
// For the tests that show the guide view: its texts in English, and a plain blue arrow standing for the
// host's guidance arrow in the same 23 by 28 frame.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace wayfern::testing {

inline const std::map<std::string_view, std::string, std::less<>> kPermissionGuideTestTexts{
    {"home.accessibilityGate.drag.detail", "Drag Corvane Talvo into the list to allow it."},
    {"home.screenCaptureGate.drag.detail", "Drag Corvane Talvo into the list to allow screen recording for it."},
    {"home.accessibilityGate.drag.accessibilityLabel", "Corvane Talvo application icon"},
    {"home.screenCaptureGate.drag.accessibilityLabel", "Corvane Talvo application icon"},
    {"common.close", "Close"},
};

inline std::string permissionGuideTestText(std::string_view key) { return kPermissionGuideTestTexts.at(key); }

inline GtkWidget* permissionGuideTestArrow() {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area),
      [](GtkDrawingArea*, cairo_t* cairo, int width, int height, gpointer) {
        cairo_set_source_rgb(cairo, 0.27, 0.38, 0.96);
        cairo_move_to(cairo, width / 2.0, 2);
        cairo_line_to(cairo, width - 2, height * 0.45);
        cairo_line_to(cairo, width * 0.68, height * 0.45);
        cairo_line_to(cairo, width * 0.68, height - 2);
        cairo_line_to(cairo, width * 0.32, height - 2);
        cairo_line_to(cairo, width * 0.32, height * 0.45);
        cairo_line_to(cairo, 2, height * 0.45);
        cairo_close_path(cairo);
        cairo_fill(cairo);
      },
      nullptr, nullptr);
  return area;
}

}  // namespace wayfern::testing
