// `stand-in-settings-fixture --report FILE [--windows N] [--modal]`: the desktop's accessibility
// settings as the permission tests meet it. Its application id is fixed, "org.corvane.SettingsFixture",
// so its windows name it (`_GTK_APPLICATION_ID`). It opens N ordinary windows titled "Accessibility"
// (default 1), or with --modal only one modal window, which is no ordinary window. Each ordinary window
// accepts a dropped file list, as the permission list accepts an application.
//
// It appends lines to the report file: "window XID" for each window once it is mapped, "ready" once all
// are, and "dropped URI..." for each drop. It runs until its display goes away or it is killed.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kApplicationID = "org.corvane.SettingsFixture";

struct Options {
  std::string report;
  int windows = 1;
  bool modal = false;
};

Options options;
int unmappedWindows = 0;

void report(const std::string& line) {
  FILE* file = std::fopen(options.report.c_str(), "a");
  if (file == nullptr) {
    std::perror("cannot open the report");
    std::exit(1);
  }
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void onMapped(GtkWidget* window, gpointer) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  report("window " + std::to_string(gdk_x11_surface_get_xid(surface)));
  if (--unmappedWindows == 0) report("ready");
}

gboolean onDrop(GtkDropTarget*, const GValue* value, double, double, gpointer) {
  if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
  std::string line = "dropped";
  for (GSList* item = static_cast<GSList*>(g_value_get_boxed(value)); item != nullptr; item = item->next) {
    char* uri = g_file_get_uri(G_FILE(item->data));
    line += std::string(" ") + uri;
    g_free(uri);
  }
  report(line);
  return TRUE;
}

GtkWidget* permissionList() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);
  gtk_widget_set_margin_top(box, 24);
  gtk_box_append(GTK_BOX(box), gtk_label_new("Allow the applications below to control the computer."));
  GtkWidget* list = gtk_label_new("Drop an application here");
  gtk_widget_set_vexpand(list, TRUE);
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  g_signal_connect(target, "drop", G_CALLBACK(onDrop), nullptr);
  gtk_widget_add_controller(list, GTK_EVENT_CONTROLLER(target));
  gtk_box_append(GTK_BOX(box), list);
  return box;
}

void openWindow(GtkApplication* application, bool modal) {
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), modal ? "Confirm" : "Accessibility");
  gtk_window_set_default_size(GTK_WINDOW(window), modal ? 320 : 760, modal ? 160 : 560);
  gtk_window_set_modal(GTK_WINDOW(window), modal);
  gtk_window_set_child(GTK_WINDOW(window), modal ? gtk_label_new("Confirm") : permissionList());
  g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr);
  ++unmappedWindows;
  gtk_window_present(GTK_WINDOW(window));
}

void onActivate(GtkApplication* application, gpointer) {
  // The application lives as long as its display, also without a window.
  g_application_hold(G_APPLICATION(application));
  if (options.modal) {
    openWindow(application, true);
    return;
  }
  for (int index = 0; index < options.windows; ++index) openWindow(application, false);
  if (options.windows == 0) report("ready");
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--report" && index + 1 < argc) {
      options.report = argv[++index];
    } else if (argument == "--windows" && index + 1 < argc) {
      options.windows = std::atoi(argv[++index]);
    } else if (argument == "--modal") {
      options.modal = true;
    } else {
      std::fprintf(stderr, "usage: stand-in-settings-fixture --report FILE [--windows N] [--modal]\n");
      return 2;
    }
  }
  if (options.report.empty() || options.windows < 0) {
    std::fprintf(stderr, "usage: stand-in-settings-fixture --report FILE [--windows N] [--modal]\n");
    return 2;
  }
  // Each start is an instance of its own: a second start must not hand its windows to the first.
  GtkApplication* application = gtk_application_new(kApplicationID, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(onActivate), nullptr);
  char* programOnly[] = {argv[0], nullptr};
  const int status = g_application_run(G_APPLICATION(application), 1, programOnly);
  g_object_unref(application);
  return status;
}
