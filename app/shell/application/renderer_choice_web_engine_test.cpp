// The renderer choice as the application makes it, in a process of its own (the engine and the GL
// dispatch library settle their display once per process), with a real web view under a virtual display.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/application/renderer_choice.hpp"

namespace wayfern {
namespace {

// The EGL drivers the dispatch library loads are named libEGL_<vendor>.
bool anEGLDriverIsLoaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/libEGL_") != std::string::npos) return true;
  }
  return false;
}

template <typename Condition>
bool iterateUntil(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

TEST(RendererChoiceWebEngine, WithGLLeftOffNoEGLDriverLoadsHereAndTheEnginesPagesStillDraw) {
  g_unsetenv("GSK_RENDERER");
  g_unsetenv("GDK_DEBUG");
  g_unsetenv("__EGL_VENDOR_LIBRARY_DIRS");
  chooseRendererBeforeDisplayOpens();
  gtk_init();
  keepRendererChoiceFromChildren();
  EXPECT_EQ(g_getenv("__EGL_VENDOR_LIBRARY_DIRS"), nullptr) << "the web processes must find their driver";
  EXPECT_EQ(g_getenv("GDK_DEBUG"), nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, 320, 240);
  gtk_window_set_child(window, GTK_WIDGET(view));
  gtk_window_present(window);
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view, "<!doctype html><body style='margin:0;background:rgb(200,40,40)'>", "about:blank");
  ASSERT_TRUE(iterateUntil([&] { return loaded; }));

  // The page's pixels come back from its web process, which drew them.
  GdkTexture* texture = nullptr;
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                               +[](GObject* source, GAsyncResult* result, gpointer data) {
                                 GError* error = nullptr;
                                 *static_cast<GdkTexture**>(data) =
                                     webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
                                 if (error) g_error_free(error);
                               },
                               &texture);
  ASSERT_TRUE(iterateUntil([&] { return texture != nullptr; }));
  const auto stride = static_cast<std::size_t>(gdk_texture_get_width(texture)) * 4;
  std::vector<guchar> pixels(stride * static_cast<std::size_t>(gdk_texture_get_height(texture)));
  gdk_texture_download(texture, pixels.data(), stride);  // B, G, R, A
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[2], 200);
  EXPECT_EQ(pixels[1], 40);
  g_object_unref(texture);

  EXPECT_FALSE(anEGLDriverIsLoaded()) << "the engine opened an EGL display in the application's process";
  gtk_window_destroy(window);
  g_object_unref(view);
}

}  // namespace
}  // namespace wayfern
