#include "app/home_settings/permission_guide/drag/permission_guide_application_drag_view.hpp"

#include <gio/gdesktopappinfo.h>

namespace wayfern {
namespace {

constexpr const char* kFallbackIconName = "application-x-executable";

// The icon the desktop shows for the file: a desktop entry's own Icon, else the file type's icon.
GIcon* iconOfFile(GFile* file) {
  if (char* path = g_file_get_path(file)) {
    GDesktopAppInfo* entry = g_str_has_suffix(path, ".desktop") ? g_desktop_app_info_new_from_filename(path) : nullptr;
    g_free(path);
    if (entry) {
      GIcon* icon = g_app_info_get_icon(G_APP_INFO(entry));
      if (icon) g_object_ref(icon);
      g_object_unref(entry);
      if (icon) return icon;
    }
  }
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  GIcon* icon = nullptr;
  if (info) {
    icon = g_file_info_get_icon(info);
    if (icon) g_object_ref(icon);
    g_object_unref(info);
  }
  return icon;
}

}  // namespace

graphene_rect_t permissionGuideDragImageFrame(double x, double y) {
  constexpr double half = PermissionGuideApplicationDragView::dragImageSize / 2.0;
  graphene_rect_t frame;
  graphene_rect_init(&frame, float(x - half), float(y - half), float(PermissionGuideApplicationDragView::dragImageSize),
                     float(PermissionGuideApplicationDragView::dragImageSize));
  return frame;
}

PermissionGuideApplicationDragView::PermissionGuideApplicationDragView(std::string applicationURI,
                                                                       const std::string& toolTip)
    : applicationURI_(std::move(applicationURI)), widget_(gtk_drawing_area_new()) {
  g_object_ref_sink(widget_);
  gtk_widget_set_hexpand(widget_, TRUE);
  gtk_widget_set_vexpand(widget_, TRUE);
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget_), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(&prepare), this);
  gtk_widget_add_controller(widget_, GTK_EVENT_CONTROLLER(source));
  loadIcon();
  update(applicationURI_, toolTip);
}

PermissionGuideApplicationDragView::~PermissionGuideApplicationDragView() {
  if (applicationIcon_) g_object_unref(applicationIcon_);
  g_object_unref(widget_);
}

void PermissionGuideApplicationDragView::update(const std::string& applicationURI, const std::string& toolTip) {
  if (applicationURI != applicationURI_) {
    applicationURI_ = applicationURI;
    loadIcon();
  }
  gtk_widget_set_tooltip_text(widget_, toolTip.empty() ? nullptr : toolTip.c_str());
}

void PermissionGuideApplicationDragView::loadIcon() {
  if (applicationIcon_) g_object_unref(applicationIcon_);
  GtkIconTheme* theme = gtk_icon_theme_get_for_display(gdk_display_get_default());
  GFile* file = g_file_new_for_uri(applicationURI_.c_str());
  GIcon* icon = iconOfFile(file);
  g_object_unref(file);
  GtkIconPaintable* paintable = nullptr;
  if (icon) {
    paintable = gtk_icon_theme_lookup_by_gicon(theme, icon, dragImageSize, 1, GTK_TEXT_DIR_NONE,
                                               GtkIconLookupFlags(0));
    g_object_unref(icon);
  }
  if (!paintable) {
    paintable = gtk_icon_theme_lookup_icon(theme, kFallbackIconName, nullptr, dragImageSize, 1, GTK_TEXT_DIR_NONE,
                                           GtkIconLookupFlags(0));
  }
  applicationIcon_ = GDK_PAINTABLE(paintable);
}

GdkContentProvider* PermissionGuideApplicationDragView::prepare(GtkDragSource* source, double x, double y,
                                                               gpointer data) {
  auto* self = static_cast<PermissionGuideApplicationDragView*>(data);
  const graphene_rect_t frame = permissionGuideDragImageFrame(x, y);
  // The hotspot is the pointer's place in the image: the image's centre.
  gtk_drag_source_set_icon(source, self->applicationIcon_, int(x - frame.origin.x), int(y - frame.origin.y));
  GFile* file = g_file_new_for_uri(self->applicationURI_.c_str());
  GdkContentProvider* provider = gdk_content_provider_new_typed(G_TYPE_FILE, file);
  g_object_unref(file);
  return provider;
}

}  // namespace wayfern
