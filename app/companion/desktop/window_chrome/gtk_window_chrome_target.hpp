#pragma once
// The chrome's settings on a GTK window (X11, client-side decorations). GTK cannot draw content under
// a window's own title bar, so full-size content is the window's content in an overlay whose top holds
// a header bar with the window buttons; the window's title bar is then an empty placeholder, so neither
// GTK nor the window manager shows a title. Transparent and separator-free are style classes of that
// header bar. GTK has no toolbars: a shown title bar widget someone else gives the window (a header bar
// with tools of its own) counts as one, and is hidden. The buttons are those the window has: close while it can be closed,
// minimise, maximise while it can be resized, on the right as the desktop places them. Main thread.
#include "app/companion/desktop/window_chrome/window_chrome_target.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace wayfern {

class GtkWindowChromeTarget final : public WindowChromeTarget {
 public:
  explicit GtkWindowChromeTarget(GtkWindow* window) : window_(window) {}

  // The header bar the full-size content put over the content, else null.
  static GtkWidget* headerBarOf(GtkWindow* window);

  bool hasFullSizeContent() const override;
  void setFullSizeContent() override;
  bool isTitleHidden() const override;
  void hideTitle() override;
  bool isTitlebarTransparent() const override;
  void makeTitlebarTransparent() override;
  bool hasTitlebarSeparator() const override;
  void removeTitlebarSeparator() override;
  bool hasToolbar() const override;
  void removeToolbar() override;
  bool hasButton(WindowChromeButton button) const override;
  void showButton(WindowChromeButton button) override;

 private:
  GtkWindow* window_;
};

}  // namespace wayfern
