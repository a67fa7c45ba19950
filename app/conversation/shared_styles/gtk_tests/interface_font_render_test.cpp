// The packaged fonts registered for the process and drawn by GTK labels in a real window.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <hb-ot.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/conversation/shared_styles/figma_conversation_interface_font.hpp"
#include "app/conversation/shared_styles/freetype_font_backend.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

// The PostScript names of the faces a label's text is drawn with.
std::vector<std::string> interfaceFontLabelFaceNames(GtkWidget* label) {
  std::vector<std::string> names;
  PangoLayoutIter* iter = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(label)));
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    char name[64] = {};
    unsigned int length = sizeof name;
    hb_ot_name_get_utf8(hb_font_get_face(pango_font_get_hb_font(run->item->analysis.font)),
                        HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    names.emplace_back(name);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  return names;
}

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
  gtk_window_present(GTK_WINDOW(window));
  for (int i = 0; i < 200 && !gtk_widget_get_mapped(box); ++i) g_main_context_iteration(nullptr, TRUE);
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);

  for (GtkWidget* label : bundledLabels) {
    for (const auto& name : interfaceFontLabelFaceNames(label)) EXPECT_EQ(name, "DMSans-9ptRegular");
  }
  for (const auto& name : interfaceFontLabelFaceNames(systemLabel)) EXPECT_NE(name, "DMSans-9ptRegular");

  if (const char* directory = std::getenv("CT_SCREENSHOT_DIR")) {
    GdkPaintable* paintable = gtk_widget_paintable_new(box);
    int width = gtk_widget_get_width(box), height = gtk_widget_get_height(box);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    GdkRGBA white{1, 1, 1, 1};
    graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    gtk_snapshot_append_color(snapshot, &white, &area);
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    GdkTexture* texture = gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(window)), node, &area);
    gdk_texture_save_to_png(texture, (std::string(directory) + "/interface-font.png").c_str());
    g_object_unref(texture);
    gsk_render_node_unref(node);
    g_object_unref(paintable);
  }
  gtk_window_destroy(GTK_WINDOW(window));
}

}  // namespace
}  // namespace wayfern
