#pragma once
// A window holding one long list that makes only the rows it shows, as long lists of real applications
// do: "Item 1" ... "Item COUNT", ten at a time, as buttons. The list pages through the rest with two
// widget actions, "AXScrollUpByPage" and "AXScrollDownByPage", which the accessibility bus lists among
// the list's actions; at either end a page action changes nothing.
#include <gtk/gtk.h>

#include <string>

#include "stand_ins/desktop_target/target_window.hpp"

namespace stand_in {

GtkWindow* openPagedListWindow(int rowCount, const std::string& title, WindowMapped mapped);

}  // namespace stand_in
