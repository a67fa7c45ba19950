#pragma once
// The target's windows: a full window (a menu of "New", "Open" and "Close", buttons, a text field and a
// password field, a list of 150 rows that scrolls, a button that opens a modal dialog) or a small plain
// one, each known by the name the test gave it; or a window holding only a long text view (200 lines)
// that scrolls.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace stand_in {

enum class TargetWindowKind { full, small, dialog, text };

// Called once the window is mapped, with its X window id.
using WindowMapped = std::function<void(std::uint32_t xid)>;

// Makes and shows the window; `parent` for a dialog only. The window belongs to GTK's list of
// toplevels until it is destroyed.
GtkWindow* openTargetWindow(TargetWindowKind kind, const std::string& title, GtkWindow* parent, WindowMapped mapped);
// A window of the given default size holding `content`.
GtkWindow* openTargetWindowWithContent(const std::string& title, GtkWidget* content, int width, int height,
                                       WindowMapped mapped);
// "pressed=COUNT|chosen=ITEM|name=TEXT" of a full window: how often "Press me" was pressed, the menu
// item chosen last (empty before the first) and the text field's text (last, as it may hold anything);
// nullopt for another kind of window.
std::optional<std::string> fullWindowState(GtkWindow* window);
std::uint32_t xidOfWindow(GtkWindow* window);
// Takes the first button with this label out of the window; false when there is none.
bool removeButton(GtkWindow* window, const std::string& label);
// Writes `_NET_WM_PID` as a client may, with any process id it likes.
void claimProcessID(GtkWindow* window, long processID);

}  // namespace stand_in
