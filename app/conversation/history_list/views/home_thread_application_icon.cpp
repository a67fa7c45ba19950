#include "app/conversation/history_list/views/home_thread_application_icon.hpp"

#include <fmt/format.h>

#include "app/conversation/history_catalog/application_icons/application_icon_cache.hpp"
#include "app/conversation/history_list/views/home_history_palette.hpp"

namespace wayfern {

namespace {

// Whether the icon a desktop entry names can be drawn: a name some installed theme (or the display's
// search path) has, or a file that is there. GTK would draw a missing-image symbol for any other.
bool isDrawable(GtkWidget* widget, GIcon* icon) {
  if (G_IS_THEMED_ICON(icon)) {
    return gtk_icon_theme_has_gicon(gtk_icon_theme_get_for_display(gtk_widget_get_display(widget)), icon);
  }
  if (G_IS_FILE_ICON(icon)) return g_file_query_exists(g_file_icon_get_file(G_FILE_ICON(icon)), nullptr);
  return true;
}

}  // namespace

HomeThreadApplicationIcon* HomeThreadApplicationIcon::of(GtkWidget* widget) {
  return static_cast<HomeThreadApplicationIcon*>(g_object_get_data(G_OBJECT(widget), "home-thread-application-icon"));
}

GtkWidget* HomeThreadApplicationIcon::make(std::optional<ConversationHistoryApplicationIdentifier> identifier, int size) {
  auto* icon = new HomeThreadApplicationIcon(std::move(identifier), size);
  g_object_set_data_full(G_OBJECT(icon->root_), "home-thread-application-icon", icon, [](gpointer data) {
    auto* owned = static_cast<HomeThreadApplicationIcon*>(data);
    if (owned->pendingLoad_) g_source_remove(owned->pendingLoad_);
    delete owned;
  });
  return icon->root_;
}

HomeThreadApplicationIcon::HomeThreadApplicationIcon(std::optional<ConversationHistoryApplicationIdentifier> identifier,
                                                     int size)
    : root_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)), image_(gtk_image_new()), size_(size) {
  installHomeHistoryStyle();
  gtk_widget_set_size_request(root_, size, size);
  gtk_widget_set_halign(root_, GTK_ALIGN_START);
  gtk_widget_set_valign(root_, GTK_ALIGN_START);
  gtk_widget_set_overflow(root_, GTK_OVERFLOW_HIDDEN);
  gtk_widget_set_hexpand(root_, FALSE);
  gtk_widget_set_vexpand(root_, FALSE);
  gtk_accessible_update_state(GTK_ACCESSIBLE(root_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  gtk_widget_set_halign(image_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(image_, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(image_, TRUE);
  gtk_widget_set_vexpand(image_, TRUE);
  gtk_box_append(GTK_BOX(root_), image_);
  auto* provider = gtk_css_provider_new();
  const auto css = fmt::format("box {{ border-radius: {}px; }}", static_cast<int>(0.25 * size_ + 0.5));
  gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()));
  gtk_style_context_add_provider(gtk_widget_get_style_context(root_), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  setIdentifier(std::move(identifier));
}

void HomeThreadApplicationIcon::showPlaceholder() {
  gtk_image_set_from_icon_name(GTK_IMAGE(image_), "starred-symbolic");
  // The symbol sits 0.23 of the side inside a fill rounded by a quarter of it.
  const int inset = static_cast<int>(0.23 * size_ + 0.5);
  gtk_image_set_pixel_size(GTK_IMAGE(image_), std::max(1, size_ - 2 * inset));
  gtk_widget_add_css_class(root_, "home-thread-icon-placeholder");
}

void HomeThreadApplicationIcon::setIdentifier(std::optional<ConversationHistoryApplicationIdentifier> identifier) {
  identifier_ = std::move(identifier);
  loadedIdentifier_.reset();
  hasIcon_ = false;
  showPlaceholder();
  if (pendingLoad_) g_source_remove(pendingLoad_);
  pendingLoad_ = 0;
  if (!identifier_) return;  // the placeholder stays; nothing is looked up
  // One turn of the main loop first: rows are built without waiting for the workspace.
  pendingLoad_ = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<HomeThreadApplicationIcon*>(data);
        self->pendingLoad_ = 0;
        self->load();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void HomeThreadApplicationIcon::load() {
  const auto icon = ApplicationIconCache::shared().applicationIcon(identifier_->rawValue());
  loadedIdentifier_ = identifier_;
  // An entry naming an icon that is nowhere keeps the placeholder.
  hasIcon_ = icon && isDrawable(image_, icon->gicon());
  if (!hasIcon_) return;
  gtk_widget_remove_css_class(root_, "home-thread-icon-placeholder");
  gtk_image_set_from_gicon(GTK_IMAGE(image_), icon->gicon());
  gtk_image_set_pixel_size(GTK_IMAGE(image_), size_);
}

}  // namespace wayfern
