#pragma once
// A window of pointer targets: a text entry holding "alpha beta gamma", a slider from 0 to 100 and a
// long scrolled list. It tells where each control lies on the screen and what the pointer did to them:
// the entry's selected text, the slider's value and how far the list is scrolled.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "stand_ins/desktop_target/target_window.hpp"

namespace stand_in {

GtkWindow* openControlsWindow(const std::string& title, WindowMapped mapped);

// "X Y WIDTH HEIGHT" on the screen of "entry", "slider" or "list"; nullopt for another name or window.
std::optional<std::string> controlBounds(GtkWindow* window, const std::string& control);
// "selection=TEXT|slider=VALUE|scroll=VALUE" (the selection may hold spaces); nullopt for another window.
std::optional<std::string> controlsState(GtkWindow* window);

}  // namespace stand_in
