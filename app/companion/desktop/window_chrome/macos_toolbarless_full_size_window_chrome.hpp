#pragma once
// MacOSToolbarlessFullSizeWindowChrome: an invisible widget a window's content embeds to give its window
// the toolbarless full-size chrome (window_chrome_target.hpp): it applies the chrome to the window it is
// in as soon as it is in one, and again after every change of that window's title bar, content,
// decoration or resizability. Moved into another window, it stops following the first and follows the
// second. It takes no pointer events: a click on it reaches what lies beneath. Main thread.
typedef struct _GtkWidget GtkWidget;

namespace wayfern {

class MacOSToolbarlessFullSizeWindowChrome {
 public:
  // A new zero-size, floating widget.
  static GtkWidget* makeView();
  // `content` with the view embedded over it: what a window shows as its child to be in the chrome.
  static GtkWidget* embed(GtkWidget* content);
};

}  // namespace wayfern
