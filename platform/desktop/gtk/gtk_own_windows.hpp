#pragma once
// GtkOwnWindows: this application's windows by their X window number, from GTK's list of toplevels.
// GTK has no sheets, so no window has a sheet parent; a modal window is a modal panel; a window that is
// modal or belongs to another (transient) cannot become the main window. The standard buttons are the
// window manager's: close when the window is decorated and deletable, minimise when decorated, zoom
// when decorated and resizable; none is hidden. Main context only.
#include "platform/desktop/own_windows.hpp"

typedef struct _GtkWindow GtkWindow;

namespace platform {

// The GTK toplevel of ours whose X window has that number; nullptr when none has.
GtkWindow* gtkToplevelWithNumber(std::uint32_t windowID);

class GtkOwnWindows final : public OwnWindows {
 public:
  std::optional<OwnWindowDescription> windowWithNumber(std::uint32_t windowID) override;
};

}  // namespace platform
