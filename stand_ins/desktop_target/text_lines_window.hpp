#pragma once
// A window of a few lines of large black text on white, one under another, for tests that read a
// window's text from its image: "open-lines NAME First line|Second line|...".
#include <gtk/gtk.h>

#include <string>

#include "stand_ins/desktop_target/target_window.hpp"

namespace stand_in {

// `lines` separated by '|'.
GtkWindow* openTextLinesWindow(const std::string& title, const std::string& lines, WindowMapped mapped);

}  // namespace stand_in
