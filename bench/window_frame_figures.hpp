#pragma once
// For the window figures: the main context run until a condition holds, the frames a window has drawn,
// and the median of the runs in milliseconds.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace window_figures {

using FiguresClock = std::chrono::steady_clock;

// Runs the main context until `done` or five seconds pass; false on the deadline.
inline bool iterateUntil(const std::function<bool()>& done) {
  const auto deadline = FiguresClock::now() + std::chrono::seconds(5);
  while (!done() && FiguresClock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Counts the frames the window's surface has drawn since it was realized.
struct PaintCount {
  int frames = 0;
  static void watch(GtkWidget* window, PaintCount* count) {
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                       g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint",
                                        G_CALLBACK(+[](GdkFrameClock*, gpointer counter) { ++static_cast<PaintCount*>(counter)->frames; }),
                                        data);
                     }),
                     count);
  }
};

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline double millisecondsSince(FiguresClock::time_point start) {
  return std::chrono::duration<double, std::milli>(FiguresClock::now() - start).count();
}

// The baselines of a run: a bare window of 1024 × 800 with one label, from the request to its first
// frame, and the label's text changed to the next frame; false on a deadline.
inline bool measureBareWindowBaselines(std::vector<double>& bareOpens, std::vector<double>& labelChanges) {
  auto start = FiguresClock::now();
  GtkWindow* bare = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(bare, 1024, 800);
  PaintCount paints;
  PaintCount::watch(GTK_WIDGET(bare), &paints);
  GtkWidget* label = gtk_label_new("General");
  gtk_window_set_child(bare, label);
  gtk_window_present(bare);
  const bool opened = iterateUntil([&] { return paints.frames > 0; });
  bareOpens.push_back(millisecondsSince(start));
  const int before = paints.frames;
  start = FiguresClock::now();
  gtk_label_set_text(GTK_LABEL(label), "Skills & MCP Servers");
  const bool changed = opened && iterateUntil([&] { return paints.frames > before; });
  labelChanges.push_back(millisecondsSince(start));
  gtk_window_destroy(bare);
  iterateUntil([] { return !g_main_context_pending(nullptr); });
  return changed;
}

}  // namespace window_figures
