// A program that offers one drag, as a file manager, an image viewer or an editor would:
//
//   stand-in-drag-source X Y files PATH...   a file list (text/uri-list)
//   stand-in-drag-source X Y image PNG-FILE  the image's bytes as image/png
//   stand-in-drag-source X Y text TEXT       UTF-8 text
//
// Its one small window sits at X, Y on the screen (placed through Xlib: no window manager is needed).
// It prints "ready" once the window is shown, "dropped <action>" when a drag ends (action "copy" or
// "none"), and quits when its standard input closes.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Offer {
  int x = 0;
  int y = 0;
  std::string kind;
  std::vector<std::string> words;
};

GdkContentProvider* providerOf(const Offer& offer) {
  if (offer.kind == "files") {
    GSList* files = nullptr;
    for (auto it = offer.words.rbegin(); it != offer.words.rend(); ++it) {
      files = g_slist_prepend(files, g_file_new_for_path(it->c_str()));
    }
    GdkFileList* list = gdk_file_list_new_from_list(files);
    g_slist_free_full(files, g_object_unref);
    GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
    g_boxed_free(GDK_TYPE_FILE_LIST, list);
    return provider;
  }
  if (offer.kind == "image") {
    gchar* contents = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(offer.words.front().c_str(), &contents, &size, nullptr)) return nullptr;
    GBytes* bytes = g_bytes_new_take(contents, size);
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes("image/png", bytes);
    g_bytes_unref(bytes);
    return provider;
  }
  return gdk_content_provider_new_typed(G_TYPE_STRING, offer.words.front().c_str());
}

struct Placement {
  GtkWidget* window;
  const Offer* offer;
};

// Moves the window to its place until it is shown there (GTK may still place it itself after mapping),
// then says "ready": a drag that starts earlier could press beside it.
gboolean placeWindow(gpointer data) {
  const auto* placement = static_cast<const Placement*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(placement->window));
  Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(placement->window));
  const Window window = gdk_x11_surface_get_xid(surface);
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  XSync(display, False);
  if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0 &&
      x == placement->offer->x && y == placement->offer->y) {
    std::printf("ready\n");
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
  }
  XMoveWindow(display, window, placement->offer->x, placement->offer->y);
  XRaiseWindow(display, window);
  XSync(display, False);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: stand-in-drag-source X Y files|image|text WORD...\n");
    return 2;
  }
  Offer offer{std::atoi(argv[1]), std::atoi(argv[2]), argv[3], std::vector<std::string>(argv + 4, argv + argc)};
  if (offer.kind != "files" && offer.kind != "image" && offer.kind != "text") {
    std::fprintf(stderr, "unknown offer %s\n", offer.kind.c_str());
    return 2;
  }
  gtk_init();
  GdkContentProvider* provider = providerOf(offer);
  if (provider == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", offer.words.front().c_str());
    return 1;
  }

  GtkWidget* window = gtk_window_new();
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  GtkWidget* label = gtk_label_new("drag");
  gtk_window_set_child(GTK_WINDOW(window), label);
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  gtk_drag_source_set_content(source, provider);
  g_object_unref(provider);
  g_signal_connect(source, "drag-end", G_CALLBACK(+[](GtkDragSource*, GdkDrag* drag, gboolean, gpointer) {
                     std::printf("dropped %s\n", gdk_drag_get_selected_action(drag) == GDK_ACTION_COPY ? "copy" : "none");
                     std::fflush(stdout);
                   }),
                   nullptr);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
  Placement placement{window, &offer};
  g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     g_timeout_add(50, &placeWindow, data);
                   }),
                   &placement);
  gtk_window_present(GTK_WINDOW(window));

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), +[](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
    gchar buffer[256];
    gsize count = 0;
    const GIOStatus status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &count, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
      g_main_loop_quit(static_cast<GMainLoop*>(data));
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, loop);
  g_main_loop_run(loop);
  g_io_channel_unref(input);
  g_main_loop_unref(loop);
  gtk_window_destroy(GTK_WINDOW(window));
  return 0;
}
