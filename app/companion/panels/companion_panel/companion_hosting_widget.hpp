#pragma once
// A GTK widget whose layout, drawing and hit testing a C++ object of ours decides: the companion panel's
// viewport and chrome. It asks for no size of its own (the panel's frame decides it) and unparents its
// children when it goes. Main thread only.
#include <gtk/gtk.h>

namespace wayfern {

class CompanionHostingWidgetDelegate {
 public:
  virtual ~CompanionHostingWidgetDelegate() = default;
  // Allocates the children in a `width` by `height` widget.
  virtual void allocate(int width, int height) = 0;
  // Draws the widget and its children.
  virtual void snapshot(GtkWidget* widget, GtkSnapshot* snapshot) = 0;
  // Whether (x, y), top-left widget coordinates, may hit the widget or its children.
  virtual bool contains(double x, double y) = 0;
};

// A new widget, floating reference sunk: the caller holds one reference. The delegate must outlive
// its use by the widget or be cleared with `clearCompanionHostingDelegate` first.
GtkWidget* makeCompanionHostingWidget(const char* cssName, CompanionHostingWidgetDelegate* delegate);
void clearCompanionHostingDelegate(GtkWidget* widget);

}  // namespace wayfern
