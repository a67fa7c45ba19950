#include "app/home/widgets/home_mascot_gallery.hpp"

#include <gtk/gtk.h>

#include "app/home/widgets/home_figure_picture.hpp"
#include "app/home/widgets/home_artwork.hpp"
#include "app/home/widgets/home_sections.hpp"
#include "app/home/widgets/home_style.hpp"
#include "app/home/widgets/home_symbols.hpp"
#include "app/home/widgets/home_widget_actions.hpp"
#include "app/home/widgets/home_window_text.hpp"
#include "app/shared_ui/toolkit_part_names/toolkit_part_names.hpp"

namespace wayfern {

namespace {

constexpr int kGalleryTile = 76;

GtkWidget* homeGalleryTile(const HomeMascotGallery& gallery, const std::string& appearance, WayfernLanguage language) {
  const bool selected = appearance == gallery.selection;
  GtkWidget* button = HomeStyle::withClass(gtk_button_new(), "home-plain");
  GtkWidget* overlay = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  GtkWidget* tile = HomeStyle::withClass(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), "home-gallery-tile");
  if (selected) gtk_widget_add_css_class(tile, "selected");
  gtk_widget_set_size_request(tile, kGalleryTile, kGalleryTile);
  const std::string file = gallery.assetDirectory + "/" + appearance + ".png";
  GtkWidget* image = !gallery.assetDirectory.empty() && g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)
                         ? homeFigurePicture(file)
                         : gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(image, 64, 64);
  gtk_widget_set_margin_start(image, 6);
  gtk_widget_set_margin_end(image, 6);
  gtk_widget_set_margin_top(image, 6);
  gtk_widget_set_margin_bottom(image, 6);
  gtk_box_append(GTK_BOX(tile), image);
  gtk_overlay_set_child(GTK_OVERLAY(overlay), tile);
  if (selected) {
    GtkWidget* check = HomeStyle::withClass(homeSymbol("checkmark.circle.fill", 16), "home-gallery-check");
    gtk_widget_set_halign(check, GTK_ALIGN_END);
    gtk_widget_set_valign(check, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), check);
  }
  gtk_button_set_child(GTK_BUTTON(button), overlay);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeWindowFormat("Character %@", appearance, language).c_str(),
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 homeWindowText(selected ? "home.pet.selected" : "home.pet.select", language).c_str(), -1);
  onHomeButtonClicked(button, [pick = gallery.pick, appearance] {
    if (pick) pick(appearance);
  });
  return button;
}

}  // namespace

GtkWidget* makeHomeMascotGalleryContent(const HomeMascotGallery& gallery,
                                        WayfernLanguage language) {
  GtkWidget* root = static_cast<GtkWidget*>(g_object_new(GTK_TYPE_OVERLAY, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr));
  gtk_widget_set_size_request(root, 660, 560);
  gtk_overlay_set_child(GTK_OVERLAY(root), makeHomeBackground());
  GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_overlay_add_overlay(GTK_OVERLAY(root), stack);

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_start(header, 20);
  gtk_widget_set_margin_end(header, 20);
  gtk_widget_set_margin_top(header, 16);
  gtk_widget_set_margin_bottom(header, 16);
  GtkWidget* close = HomeStyle::withClass(gtk_button_new(), "home-plain");
  gtk_button_set_child(GTK_BUTTON(close), HomeStyle::withClass(homeSymbol("xmark", 11), "home-primary"));
  gtk_widget_set_size_request(close, 24, 24);
  gtk_accessible_update_property(GTK_ACCESSIBLE(close), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 homeWindowText("common.close", language).c_str(), -1);
  onHomeButtonClicked(close, gallery.close);
  gtk_box_append(GTK_BOX(header), close);
  GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_hexpand(titles, TRUE);
  gtk_box_append(GTK_BOX(titles), HomeStyle::label(homeWindowText("home.pet.gallery.title", language), "home-title"));
  gtk_box_append(GTK_BOX(titles), HomeStyle::label(homeWindowText("home.pet.gallery.detail", language), "home-detail"));
  gtk_box_append(GTK_BOX(header), titles);
  GtkWidget* done = gtk_button_new_with_label(homeWindowText("home.pet.gallery.done", language).c_str());
  gtk_widget_set_valign(done, GTK_ALIGN_CENTER);
  onHomeButtonClicked(done, gallery.done);
  gtk_box_append(GTK_BOX(header), done);
  gtk_box_append(GTK_BOX(stack), header);
  gtk_box_append(GTK_BOX(stack), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));

  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  nameScrolledWindowParts(scrolled, homeWindowText("home.pet.gallery.title", language));
  gtk_widget_set_vexpand(scrolled, TRUE);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_grid_set_row_spacing(GTK_GRID(grid), 14);
  gtk_widget_set_halign(grid, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(grid, 20);
  gtk_widget_set_margin_end(grid, 20);
  gtk_widget_set_margin_top(grid, 20);
  gtk_widget_set_margin_bottom(grid, 20);
  const std::size_t columns = std::max<std::size_t>(gallery.columnCount, 1);
  const auto order = homeMascotGalleryOrder(gallery.appearances.size(), columns);
  for (std::size_t position = 0; position < order.size(); ++position) {
    gtk_grid_attach(GTK_GRID(grid), homeGalleryTile(gallery, gallery.appearances[order[position]], language),
                    static_cast<int>(position % columns), static_cast<int>(position / columns), 1, 1);
  }
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), grid);
  gtk_box_append(GTK_BOX(stack), scrolled);
  return root;
}

GtkWindow* presentHomeMascotGallery(GtkWindow* parent, const HomeMascotGallery& gallery,
                                    WayfernLanguage language) {
  GtkWidget* window = gtk_window_new();
  gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_title(GTK_WINDOW(window), homeWindowText("home.pet.gallery.title", language).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 660, 560);
  gtk_window_set_child(GTK_WINDOW(window), makeHomeMascotGalleryContent(gallery, language));
  gtk_window_present(GTK_WINDOW(window));
  return GTK_WINDOW(window);
}

}  // namespace wayfern
