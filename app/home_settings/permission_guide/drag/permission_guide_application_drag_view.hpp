#pragma once
// PermissionGuideApplicationDragView: a widget that draws nothing and turns a pointer drag anywhere on
// it into a file drag of the application (offered as text/uri-list, copy only), with the application's
// icon, 32 by 32, centred on the pointer as the drag image. The guide places it over its application
// row. On X11 the first press on a window that is not active reaches the widget, so a drag needs no
// activating click first. Main thread only.
//
// The application is offered as its installed desktop entry: that file is what the desktop's launchers,
// file managers and settings know as an application, and what a drop target can start or list.
#include <string>

#include <gtk/gtk.h>

namespace wayfern {

// Where the drag image lies for a drag that starts at (x, y) in the view (any y direction): a 32 by 32
// square centred on the point.
graphene_rect_t permissionGuideDragImageFrame(double x, double y);

class PermissionGuideApplicationDragView {
 public:
  static constexpr int dragImageSize = 32;

  // `applicationURI`: the file URI offered; `toolTip` empty: none.
  PermissionGuideApplicationDragView(std::string applicationURI, const std::string& toolTip);
  ~PermissionGuideApplicationDragView();
  PermissionGuideApplicationDragView(const PermissionGuideApplicationDragView&) = delete;
  PermissionGuideApplicationDragView& operator=(const PermissionGuideApplicationDragView&) = delete;

  // The same URI keeps the icon; another one loads the icon of the new file. The tooltip is set as given.
  void update(const std::string& applicationURI, const std::string& toolTip);

  GtkWidget* widget() const { return widget_; }
  const std::string& applicationURI() const { return applicationURI_; }
  GdkPaintable* applicationIcon() const { return applicationIcon_; }

 private:
  static GdkContentProvider* prepare(GtkDragSource* source, double x, double y, gpointer self);
  void loadIcon();

  std::string applicationURI_;
  GtkWidget* widget_ = nullptr;
  GdkPaintable* applicationIcon_ = nullptr;
};

}  // namespace wayfern
