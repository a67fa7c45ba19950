#pragma once
// An application's icon that the user can drag out as the application's file URL. Each update of the
// hosting view hands it the current URL: the same URL changes nothing (the icon is not looked up
// again), another one replaces the icon and what a drag carries. The path is not checked: the icon is
// whatever the desktop's file icon lookup gives for it. Main context only.
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GIcon GIcon;
typedef struct _GdkContentProvider GdkContentProvider;

namespace wayfern {

class ApplicationIconDragView {
 public:
  // The desktop's icon for a file path (a new reference); the default asks GIO about the file.
  using IconLookup = std::function<GIcon*(const std::string& path)>;
  static GIcon* workspaceIconForFile(const std::string& path);

  ApplicationIconDragView(std::string applicationURL, const std::string& tooltip,
                          IconLookup lookup = &ApplicationIconDragView::workspaceIconForFile);
  ~ApplicationIconDragView();
  ApplicationIconDragView(const ApplicationIconDragView&) = delete;
  ApplicationIconDragView& operator=(const ApplicationIconDragView&) = delete;

  // `applicationURL` is a file URL ("file:///usr/share/applications/...").
  void update(const std::string& applicationURL);
  const std::string& applicationURL() const { return applicationURL_; }
  GtkWidget* widget() const { return image_; }
  // What a drag starting now carries (a new reference): the URL's file.
  GdkContentProvider* makeDragContent() const;

 private:
  void showIcon();

  std::string applicationURL_;
  IconLookup lookup_;
  GtkWidget* image_ = nullptr;
};

}  // namespace wayfern
