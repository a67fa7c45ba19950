#include "app/shared_ui/widgets/application_icon_drag_view.hpp"

#include <gtk/gtk.h>

namespace wayfern {

GIcon* ApplicationIconDragView::workspaceIconForFile(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  g_object_unref(file);
  GIcon* icon = nullptr;
  if (info) {
    icon = g_file_info_get_icon(info);
    if (icon) g_object_ref(icon);
    g_object_unref(info);
  }
  // A path that does not exist still shows the generic application icon.
  return icon ? icon : g_themed_icon_new("application-x-executable");
}

ApplicationIconDragView::ApplicationIconDragView(std::string applicationURL, const std::string& tooltip, IconLookup lookup)
    : applicationURL_(std::move(applicationURL)), lookup_(std::move(lookup)) {
  image_ = gtk_image_new();
  g_object_ref_sink(image_);
  gtk_widget_set_tooltip_text(image_, tooltip.c_str());
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(+[](GtkDragSource*, double, double, gpointer data) -> GdkContentProvider* {
                     return static_cast<ApplicationIconDragView*>(data)->makeDragContent();
                   }),
                   this);
  gtk_widget_add_controller(image_, GTK_EVENT_CONTROLLER(source));
  showIcon();
}

ApplicationIconDragView::~ApplicationIconDragView() { g_object_unref(image_); }

void ApplicationIconDragView::update(const std::string& applicationURL) {
  if (applicationURL == applicationURL_) return;
  applicationURL_ = applicationURL;
  showIcon();
}

GdkContentProvider* ApplicationIconDragView::makeDragContent() const {
  GFile* file = g_file_new_for_uri(applicationURL_.c_str());
  GdkContentProvider* provider = gdk_content_provider_new_typed(G_TYPE_FILE, file);
  g_object_unref(file);
  return provider;
}

void ApplicationIconDragView::showIcon() {
  GFile* file = g_file_new_for_uri(applicationURL_.c_str());
  char* path = g_file_get_path(file);
  g_object_unref(file);
  GIcon* icon = lookup_(path ? path : applicationURL_);
  g_free(path);
  gtk_image_set_from_gicon(GTK_IMAGE(image_), icon);
  if (icon) g_object_unref(icon);
}

}  // namespace wayfern
