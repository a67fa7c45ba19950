#include "stand_ins/desktop_target/target_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <memory>
#include <string>

namespace stand_in {
namespace {

constexpr int kListRowCount = 150;

struct MappedHandler {
  WindowMapped mapped;
};

void deleteMappedHandler(gpointer data, GClosure*) { delete static_cast<MappedHandler*>(data); }

void onMapped(GtkWidget* widget, gpointer data) {
  auto* handler = static_cast<MappedHandler*>(data);
  if (!handler->mapped) return;
  // Once per window: the first map is the one the test waits for.
  auto mapped = std::move(handler->mapped);
  handler->mapped = nullptr;
  mapped(xidOfWindow(GTK_WINDOW(widget)));
}

constexpr const char* kFullWindowStateKey = "stand-in-full-window-state";

// What was done to a full window's controls, kept for the "full-state" command.
struct FullWindowState {
  int presses = 0;
  std::string chosenMenuItem;
  GtkWidget* nameField = nullptr;
};

void onPressed(GtkButton* button, gpointer data) {
  auto* state = static_cast<FullWindowState*>(data);
  ++state->presses;
  const std::string label = "Pressed " + std::to_string(state->presses) + (state->presses == 1 ? " time" : " times");
  gtk_button_set_label(button, label.c_str());
}

void onMenuItemChosen(GSimpleAction*, GVariant* item, gpointer data) {
  static_cast<FullWindowState*>(data)->chosenMenuItem = g_variant_get_string(item, nullptr);
}

void onOpenDialog(GtkButton* button, gpointer) {
  auto* parent = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(button)));
  openTargetWindow(TargetWindowKind::dialog, "Confirm", parent, nullptr);
}

void onCloseDialog(GtkButton* button, gpointer) {
  gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(button))));
}

// Each item names itself to the "choose" action, which the content box carries under "main".
GtkWidget* menuButton() {
  GMenu* menu = g_menu_new();
  for (const char* item : {"New", "Open", "Close"}) {
    const std::string action = std::string("main.choose::") + item;
    g_menu_append(menu, item, action.c_str());
  }
  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_label(GTK_MENU_BUTTON(button), "Menu");
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
  g_object_unref(menu);
  return button;
}

GtkWidget* longList() {
  GtkWidget* list = gtk_list_box_new();
  for (int row = 1; row <= kListRowCount; ++row) {
    const std::string text = "Row " + std::to_string(row);
    gtk_list_box_append(GTK_LIST_BOX(list), gtk_label_new(text.c_str()));
  }
  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);
  gtk_widget_set_vexpand(scrolled, TRUE);
  return scrolled;
}

GtkWidget* paddedBox(int spacing, int margin) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
  gtk_widget_set_margin_start(box, margin);
  gtk_widget_set_margin_end(box, margin);
  gtk_widget_set_margin_top(box, margin);
  gtk_widget_set_margin_bottom(box, margin);
  return box;
}

// `state` belongs to the window and outlives its widgets.
GtkWidget* fullContent(FullWindowState* state) {
  GtkWidget* box = paddedBox(6, 12);
  GSimpleActionGroup* actions = g_simple_action_group_new();
  GSimpleAction* choose = g_simple_action_new("choose", G_VARIANT_TYPE_STRING);
  g_signal_connect(choose, "activate", G_CALLBACK(onMenuItemChosen), state);
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(choose));
  g_object_unref(choose);
  gtk_widget_insert_action_group(box, "main", G_ACTION_GROUP(actions));
  g_object_unref(actions);
  gtk_box_append(GTK_BOX(box), menuButton());

  GtkWidget* press = gtk_button_new_with_label("Press me");
  g_signal_connect(press, "clicked", G_CALLBACK(onPressed), state);
  gtk_box_append(GTK_BOX(box), press);

  GtkWidget* name = gtk_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(name), "Name");
  gtk_box_append(GTK_BOX(box), name);
  state->nameField = name;
  GtkWidget* password = gtk_password_entry_new();
  gtk_box_append(GTK_BOX(box), password);

  GtkWidget* dialog = gtk_button_new_with_label("Open dialog");
  g_signal_connect(dialog, "clicked", G_CALLBACK(onOpenDialog), nullptr);
  gtk_box_append(GTK_BOX(box), dialog);
  gtk_box_append(GTK_BOX(box), longList());
  return box;
}

constexpr int kLongTextLineCount = 200;

GtkWidget* longTextContent() {
  std::string text;
  for (int line = 1; line <= kLongTextLineCount; ++line) text += "Line " + std::to_string(line) + " of the long text\n";
  text += "The end";
  GtkWidget* view = gtk_text_view_new();
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.c_str(), -1);
  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), view);
  return scrolled;
}

GtkWidget* dialogContent() {
  GtkWidget* box = paddedBox(12, 18);
  gtk_box_append(GTK_BOX(box), gtk_label_new("Are you sure?"));
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  for (const char* label : {"Cancel", "OK"}) {
    GtkWidget* button = gtk_button_new_with_label(label);
    g_signal_connect(button, "clicked", G_CALLBACK(onCloseDialog), nullptr);
    gtk_box_append(GTK_BOX(buttons), button);
  }
  gtk_box_append(GTK_BOX(box), buttons);
  return box;
}

// Shows the window; `mapped` runs once it is first mapped.
GtkWindow* presentWatched(GtkWindow* window, WindowMapped mapped) {
  g_signal_connect_data(window, "map", G_CALLBACK(onMapped), new MappedHandler{std::move(mapped)},
                        deleteMappedHandler, GConnectFlags{});
  gtk_window_present(window);
  return window;
}

}  // namespace

GtkWindow* openTargetWindow(TargetWindowKind kind, const std::string& title, GtkWindow* parent, WindowMapped mapped) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, title.c_str());
  switch (kind) {
    case TargetWindowKind::full: {
      auto* state = new FullWindowState;
      g_object_set_data_full(G_OBJECT(window), kFullWindowStateKey, state,
                             [](gpointer data) { delete static_cast<FullWindowState*>(data); });
      gtk_window_set_default_size(window, 420, 520);
      gtk_window_set_child(window, fullContent(state));
      break;
    }
    case TargetWindowKind::small:
      gtk_window_set_default_size(window, 160, 90);
      gtk_window_set_child(window, gtk_label_new(title.c_str()));
      break;
    case TargetWindowKind::text:
      gtk_window_set_default_size(window, 400, 300);
      gtk_window_set_child(window, longTextContent());
      break;
    case TargetWindowKind::dialog:
      gtk_window_set_modal(window, TRUE);
      gtk_window_set_transient_for(window, parent);
      gtk_window_set_child(window, dialogContent());
      break;
  }
  return presentWatched(window, std::move(mapped));
}

GtkWindow* openTargetWindowWithContent(const std::string& title, GtkWidget* content, int width, int height,
                                       WindowMapped mapped) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, width, height);
  gtk_window_set_child(window, content);
  return presentWatched(window, std::move(mapped));
}

namespace {

GtkWidget* buttonLabelled(GtkWidget* widget, const std::string& label) {
  if (GTK_IS_BUTTON(widget)) {
    const char* text = gtk_button_get_label(GTK_BUTTON(widget));
    if (text != nullptr && label == text) return widget;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = buttonLabelled(child, label)) return found;
  }
  return nullptr;
}

}  // namespace

bool removeButton(GtkWindow* window, const std::string& label) {
  GtkWidget* button = buttonLabelled(GTK_WIDGET(window), label);
  if (button == nullptr) return false;
  GtkWidget* parent = gtk_widget_get_parent(button);
  if (!GTK_IS_BOX(parent)) return false;
  gtk_box_remove(GTK_BOX(parent), button);
  return true;
}

std::optional<std::string> fullWindowState(GtkWindow* window) {
  const auto* state = static_cast<const FullWindowState*>(g_object_get_data(G_OBJECT(window), kFullWindowStateKey));
  if (state == nullptr) return std::nullopt;
  return "pressed=" + std::to_string(state->presses) + "|chosen=" + state->chosenMenuItem +
         "|name=" + gtk_editable_get_text(GTK_EDITABLE(state->nameField));
}

std::uint32_t xidOfWindow(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface == nullptr ? 0 : static_cast<std::uint32_t>(gdk_x11_surface_get_xid(surface));
}

void claimProcessID(GtkWindow* window, long processID) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  XChangeProperty(display, xidOfWindow(window), property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&processID), 1);
  XFlush(display);
}

}  // namespace stand_in
