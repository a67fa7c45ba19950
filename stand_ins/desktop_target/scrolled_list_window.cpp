#include "stand_ins/desktop_target/scrolled_list_window.hpp"

#include <cstdio>
#include <utility>
#include <vector>

namespace stand_in {
namespace {

constexpr const char* kScrolledKey = "stand-in-scrolled-list";
constexpr const char* kWheelKey = "stand-in-wheel-clicks";

// The wheel clicks the list took, and how many times the window has laid itself out.
struct WheelRecord {
  struct Click {
    guint32 serverTime;
    guint64 layoutsBefore;
  };
  std::vector<Click> clicks;
  guint64 layouts = 0;
};

gboolean recordWheelClick(GtkEventControllerScroll* controller, double, double, gpointer data) {
  auto* record = static_cast<WheelRecord*>(data);
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  if (event != nullptr && gdk_scroll_event_get_direction(event) != GDK_SCROLL_SMOOTH) {
    record->clicks.push_back({gdk_event_get_time(event), record->layouts});
  }
  return FALSE;
}

void countLayouts(GtkWidget* window, gpointer data) {
  g_signal_connect_swapped(gtk_widget_get_frame_clock(window), "layout",
                           G_CALLBACK(+[](WheelRecord* record) { ++record->layouts; }), data);
}

void setUpRow(GtkSignalListItemFactory*, GObject* item, gpointer) {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_margin_start(label, 12);
  gtk_widget_set_margin_top(label, 4);
  gtk_widget_set_margin_bottom(label, 4);
  gtk_list_item_set_child(GTK_LIST_ITEM(item), label);
}

void bindRow(GtkSignalListItemFactory*, GObject* item, gpointer) {
  auto* text = GTK_STRING_OBJECT(gtk_list_item_get_item(GTK_LIST_ITEM(item)));
  gtk_label_set_text(GTK_LABEL(gtk_list_item_get_child(GTK_LIST_ITEM(item))), gtk_string_object_get_string(text));
}

}  // namespace

GtkWindow* openScrolledListWindow(int rowCount, const std::string& title, WindowMapped mapped) {
  GtkStringList* rows = gtk_string_list_new(nullptr);
  for (int row = 1; row <= rowCount; ++row) {
    char text[32];
    std::snprintf(text, sizeof text, "Row %04d", row);
    gtk_string_list_append(rows, text);
  }
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(setUpRow), nullptr);
  g_signal_connect(factory, "bind", G_CALLBACK(bindRow), nullptr);
  // The view owns the selection model, which owns the rows; the factory is the view's too.
  GtkWidget* list = gtk_list_view_new(GTK_SELECTION_MODEL(gtk_no_selection_new(G_LIST_MODEL(rows))), factory);
  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);
  auto* record = new WheelRecord();
  GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
  // Seen before the scrolled window takes the click.
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  g_signal_connect(wheel, "scroll", G_CALLBACK(recordWheelClick), record);
  gtk_widget_add_controller(scrolled, wheel);
  GtkWindow* window = openTargetWindowWithContent(title, scrolled, 320, 420, std::move(mapped));
  g_object_set_data(G_OBJECT(window), kScrolledKey, scrolled);
  g_object_set_data_full(G_OBJECT(window), kWheelKey, record, [](gpointer data) { delete static_cast<WheelRecord*>(data); });
  // Presenting the window has realized it, so it has its frame clock.
  countLayouts(GTK_WIDGET(window), record);
  return window;
}

std::optional<std::string> takeWheelClicks(GtkWindow* window) {
  auto* record = static_cast<WheelRecord*>(g_object_get_data(G_OBJECT(window), kWheelKey));
  if (record == nullptr) return std::nullopt;
  std::string text = "clicks=" + std::to_string(record->clicks.size());
  for (const auto& click : record->clicks) {
    text += " " + std::to_string(click.serverTime) + ":" + std::to_string(click.layoutsBefore);
  }
  record->clicks.clear();
  return text;
}

std::optional<std::string> scrolledListPosition(GtkWindow* window) {
  auto* scrolled = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kScrolledKey));
  if (scrolled == nullptr) return std::nullopt;
  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
  char text[128];
  std::snprintf(text, sizeof text, "value=%.3f|page=%.3f|upper=%.3f", gtk_adjustment_get_value(vertical),
                gtk_adjustment_get_page_size(vertical), gtk_adjustment_get_upper(vertical));
  return std::string(text);
}

void afterTheNextFrame(GtkWindow* window, std::function<void()> then) {
  struct Pending {
    GtkWindow* window;
    GdkFrameClock* clock;
    gulong handler = 0;
    std::function<void()> then;
  };
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window));
  // A window off the screen draws no frames, and lays itself out only once it is back.
  if (clock == nullptr || !gdk_surface_get_mapped(gtk_native_get_surface(GTK_NATIVE(window)))) return then();
  // The window is held until the answer, so a close meanwhile cannot leave `then` a freed window.
  auto* pending = new Pending{GTK_WINDOW(g_object_ref(window)), clock, 0, std::move(then)};
  pending->handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Pending* done) {
                                                g_signal_handler_disconnect(done->clock, done->handler);
                                                auto run = std::move(done->then);
                                                GtkWindow* held = done->window;
                                                delete done;
                                                run();
                                                g_object_unref(held);
                                              }),
                                              pending);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
}

}  // namespace stand_in
