#pragma once
// A window holding one long list that scrolls with the wheel and makes the widgets of the rows it shows
// only, as long lists of real applications do: "Row 0001" ... "Row COUNT" (four digits at least).
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "stand_ins/desktop_target/target_window.hpp"

namespace stand_in {

GtkWindow* openScrolledListWindow(int rowCount, const std::string& title, WindowMapped mapped);
// "value=VALUE|page=PAGE|upper=UPPER" of the list's vertical scrolling, in pixels to three decimals;
// nullopt for another window.
std::optional<std::string> scrolledListPosition(GtkWindow* window);
// Runs `then` once the window has gone through a whole frame, layout and paint: a list re-anchors its
// value at layout, so what is read after it is where the list rests, not where a scroll left it. At
// once for a window that is not on the screen.
void afterTheNextFrame(GtkWindow* window, std::function<void()> then);
// "clicks=COUNT TIME:LAYOUTS ...": the wheel clicks the list took since the last time asked, each with
// the server's time of the click and how many times the window had laid itself out before it took it
// (two clicks with the same count came between the same two layouts); nullopt for another window.
std::optional<std::string> takeWheelClicks(GtkWindow* window);

}  // namespace stand_in
