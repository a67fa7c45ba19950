// The packaged fonts registered for the process and drawn by GTK labels in a real window.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shared_ui/style/figma_conversation_interface_font.hpp"
#include "app/shared_ui/style/freetype_font_backend.hpp"
#include "app/shared_ui/style/display_tests/testing/rendered_widget.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

GtkWidget* interfaceFontLabel(const char* text, const FigmaConversationInterfaceFont& font) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_desc_new(font.description().get()));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  return label;
}

TEST(InterfaceFontRenderTest, LabelsDrawWithThePackagedInterfaceFaceAndTheFallbackWithTheSystemFont) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  FreeTypeFontBackend backend;
  auto report =
      FigmaConversationFontPreparationReport::prepare(foundation::testing::buildPath("CT_RESOURCE_FONTS"), backend);
  ASSERT_TRUE(report.interface.bundled());

  GtkWidget* window = gtk_window_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_margin_start(box, 16);
  gtk_widget_set_margin_end(box, 16);
  gtk_widget_set_margin_top(box, 16);
  gtk_widget_set_margin_bottom(box, 16);
  std::vector<GtkWidget*> bundledLabels;
  for (double weight : {400.0, 500.0, 600.0}) {
    std::string text = "Interface font, weight " + std::to_string(static_cast<int>(weight)) + ": Quick brown fox 0123";
    auto font = FigmaConversationInterfaceFont::make(15, weight, report.interface);
    bundledLabels.push_back(interfaceFontLabel(text.c_str(), font));
    gtk_box_append(GTK_BOX(box), bundledLabels.back());
  }
  const auto fallback = FigmaConversationFontPreparationReport::withoutResourceDirectory().interface;
  GtkWidget* systemLabel = interfaceFontLabel("System fallback, weight 600: Quick brown fox 0123",
                                       FigmaConversationInterfaceFont::make(15, 600, fallback));
  gtk_box_append(GTK_BOX(box), systemLabel);
  gtk_window_set_child(GTK_WINDOW(window), box);
  testing::renderShownWidget(window, box, GdkRGBA{1, 1, 1, 1}, "interface-font.png");

  for (GtkWidget* label : bundledLabels) {
    for (const auto& name : testing::labelFaceNames(label)) EXPECT_EQ(name, "DMSans-9ptRegular");
  }
  for (const auto& name : testing::labelFaceNames(systemLabel)) EXPECT_NE(name, "DMSans-9ptRegular");

  gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace
}  // namespace wayfern
