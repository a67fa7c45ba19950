#pragma once
// New windows go inside the desktop's work area (the screen less its panels, as the window manager
// publishes it in _NET_WORKAREA), centred, and shrunk to fit when their default size is larger, with
// room for the window manager's frame. Window managers place a window where its program asks when the
// program gives its position, so the window never starts below the screen's edge or under a panel.
#include <optional>

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

struct ScreenRectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRectangle&) const = default;
};

// What the window manager's frame adds around a window, assumed before the frame exists: a title bar
// above and thin borders.
struct WindowFrameAllowance {
  int left = 4;
  int right = 4;
  int top = 40;
  int bottom = 4;
};

struct WindowPlacement {
  int frameX = 0;  // the frame's top-left corner, where the window manager puts it
  int frameY = 0;
  int width = 0;  // the window's own size, its frame not included
  int height = 0;
  bool operator==(const WindowPlacement&) const = default;
};

// The window of `width` by `height` centred in `workArea`, its frame inside it; a window larger than
// the room is shrunk to it (never below one pixel).
WindowPlacement placeInsideWorkArea(const ScreenRectangle& workArea, int width, int height,
                                    const WindowFrameAllowance& frame = {});

// The work area of the current desktop within the monitor under the pointer, in the display's pixels;
// none off X11 or when the window manager publishes none.
std::optional<ScreenRectangle> currentWorkArea();

// Gives a window not yet shown its default size within the work area and, once realised, the position
// that places it there. Nothing off X11 or without a work area.
void placeNewWindowInsideWorkArea(GtkWindow* window);

}  // namespace wayfern
