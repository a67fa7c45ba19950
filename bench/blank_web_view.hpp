#pragma once
// A plain web view of the engine in a window of its own, with nothing of ours in it: the floor beside
// the figures of our page. Its process is started by a first blank load as it is made, as a warmed view's
// is. Runs the default main context while it waits.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <optional>

namespace wayfern::bench {

class BlankWebView {
 public:
  BlankWebView() : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()))) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer loads) {
                       if (event == WEBKIT_LOAD_FINISHED) ++*static_cast<int*>(loads);
                     }),
                     &finishedLoads_);
    showInANewWindow();
    (void)loadBlankDocument();
  }
  ~BlankWebView() {
    gtk_window_destroy(window_);
    g_object_unref(view_);
  }
  BlankWebView(const BlankWebView&) = delete;
  BlankWebView& operator=(const BlankWebView&) = delete;

  WebKitWebView* view() const { return view_; }

  // A blank document to its load's end, in milliseconds; nothing when it never finished.
  std::optional<double> loadBlankDocument() {
    const auto start = Clock::now();
    return loadedSince(start);
  }
  // The view moved to a new window, shown, and a blank document loaded in it: from the window's making
  // to the load's end, in milliseconds; nothing when it never finished.
  std::optional<double> loadBlankDocumentInANewWindow() {
    const auto start = Clock::now();
    showInANewWindow();
    return loadedSince(start);
  }

 private:
  using Clock = std::chrono::steady_clock;

  void showInANewWindow() {
    if (window_) gtk_window_destroy(window_);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 800, 600);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    gtk_window_present(window_);
  }
  std::optional<double> loadedSince(Clock::time_point start) {
    const int before = finishedLoads_;
    webkit_web_view_load_html(view_, "<!doctype html><html><body></body></html>", "about:blank");
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (finishedLoads_ == before) {
      if (Clock::now() > giveUp) return std::nullopt;
      g_main_context_iteration(nullptr, TRUE);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  WebKitWebView* view_;
  GtkWindow* window_ = nullptr;
  int finishedLoads_ = 0;
};

}  // namespace wayfern::bench
