#pragma once
// The X11 side of a picker shown over a companion's target window: whether the asking window is one of
// our non-activating panels (override-redirect), where a managed window of ours goes, and the stacking
// around the target. Requests go through GDK's own connection to the server; the window manager moves
// and restacks managed windows (`_NET_MOVERESIZE_WINDOW`, `_NET_RESTACK_WINDOW`), an override-redirect
// window is restacked directly. Main thread, X11 GDK backend only (elsewhere each is a no-op or false).
#include <cstdint>
#include <optional>

#include "app/windows/observation_model/global_coordinates.hpp"

typedef struct _GtkWindow GtkWindow;

namespace wayfern {

bool isNonActivatingPanel(GtkWindow* window);
// The window's X11 window; 0 before it is realised or off X11.
std::uint32_t x11WindowOf(GtkWindow* window);
// The window's outer frame (the window manager's decorations included) as width and height; none
// before it is mapped.
std::optional<GeometryPoint> outerFrameSize(GtkWindow* window);
// The root's height: the maximum y of the bottom-left space when the primary display starts at the
// root's top-left corner.
double rootHeight(GtkWindow* window);
// Whether the window manager has framed (reparented) the mapped window.
bool isFramed(GtkWindow* window);
// Puts the outer frame's top-left corner where `frame` (bottom-left space) says.
void moveOuterFrame(GtkWindow* window, const GeometryRect& frame, double topLeftReferenceMaxY);
// Our other shown normal windows below the target, `source` directly above it, `panel` raised over
// `source` and given the keyboard.
void orderAroundTarget(GtkWindow* source, std::uint32_t targetWindowID, GtkWindow* panel);
// `source` directly above the target again; a managed one is activated too.
void orderAboveTarget(GtkWindow* source, std::uint32_t targetWindowID);

}  // namespace wayfern
