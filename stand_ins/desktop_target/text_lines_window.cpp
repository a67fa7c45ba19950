#include "stand_ins/desktop_target/text_lines_window.hpp"

#include <sstream>

namespace stand_in {

GtkWindow* openTextLinesWindow(const std::string& title, const std::string& lines, WindowMapped mapped) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
  gtk_widget_set_margin_start(box, 30);
  gtk_widget_set_margin_top(box, 30);
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, ".text-lines { background: white; } .text-lines label { color: black; font: 30px sans; }", -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(style),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
  gtk_widget_add_css_class(box, "text-lines");
  std::istringstream parts(lines);
  for (std::string line; std::getline(parts, line, '|');) {
    GtkWidget* label = gtk_label_new(line.c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_box_append(GTK_BOX(box), label);
  }
  return openTargetWindowWithContent(title, box, 560, 320, std::move(mapped));
}

}  // namespace stand_in
