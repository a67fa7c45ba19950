// The baselines of the memory figures, programs built from this file, each with one bare window of the
// conversation window's size (or the WIDTHxHEIGHT its argument gives) drawn with the renderer the
// application chooses (GL off), printing its own resident and proportional memory in MiB once the window
// has drawn. The first links GTK alone and shows a label. The others (CT_BARE_WINDOW_WEB_VIEW) link the
// web engine and show a web view with a blank document, made with the application's renderer choice: the
// engine's own floor; they print their web process's two figures after their own. The idle application's
// floor is one of them linked with every shared library the application loads. A second argument names a
// file to copy its own /proc/self/smaps to at that moment, for a comparison mapping by mapping.
#include <gtk/gtk.h>
#if CT_BARE_WINDOW_WEB_VIEW
#include <webkit/webkit.h>

#include "app/shell/application/renderer_choice.hpp"
#endif

#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/process_memory.hpp"

namespace {

template <typename Condition>
bool iterateUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr bool withWebView = CT_BARE_WINDOW_WEB_VIEW;
  int width = 800;
  int height = 600;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "give the window's size as WIDTHxHEIGHT, not %s\n", argv[1]);
    return 2;
  }
  GtkWidget* window = nullptr;
  bool loaded = !withWebView;
#if CT_BARE_WINDOW_WEB_VIEW
  wayfern::chooseRendererBeforeDisplayOpens();
  gtk_init();
  wayfern::keepRendererChoiceFromChildren();
  window = gtk_window_new();
  {
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><meta charset=utf-8><title></title>", "about:blank");
    gtk_window_set_child(GTK_WINDOW(window), view);
  }
#else
  if (!g_getenv("GSK_RENDERER") && !g_getenv("GDK_DEBUG")) g_setenv("GDK_DEBUG", "gl-disable", TRUE);
  gtk_init();
  window = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("Corvane Talvo"));
#endif
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_present(GTK_WINDOW(window));
  if (!iterateUntil([&] { return gtk_widget_get_mapped(window) && loaded; }, std::chrono::seconds(60))) return 1;
  iterateUntil([] { return false; }, std::chrono::milliseconds(1500));  // lets it draw and settle
  const auto own = wayfern::bench::memoryOf(::getpid());
  if (argc > 2) {
    // Read as a stream: the file's size reads 0, which a file copy would take at its word.
    std::ifstream mappings("/proc/self/smaps");
    std::ofstream copy(argv[2]);
    copy << mappings.rdbuf();
    if (!copy.flush()) {
      std::fprintf(stderr, "cannot copy this process's mappings to %s\n", argv[2]);
      return 1;
    }
  }
  std::printf("%.3f %.3f", own.residentMiB, own.proportionalMiB);
  if constexpr (withWebView) {
    const auto web = wayfern::bench::webProcessesBelowThisOne();
    if (web.size() != 1) return 1;
    const auto engine = wayfern::bench::memoryOf(web.front());
    std::printf(" %.3f %.3f", engine.residentMiB, engine.proportionalMiB);
  }
  std::printf("\n");
  return 0;
}
