// `stand-in-file-manager <report file> [--never-present]`: a file manager on the session bus. It owns
// "org.freedesktop.FileManager1" and answers ShowItems, ShowFolders and ShowItemProperties as a desktop's
// file manager does: it records each call ("<method> <uri>", one a line, every call so far) into a new
// file that it renames over the report, then shows its window, which the window manager brings to the
// front. With --never-present it records but never shows a window. When it owns the name it writes
// "ready <process id>" on standard output; when it cannot, it exits with status 1. SIGTERM ends it.
#include <cstdio>
#include <string>

#include <gtk/gtk.h>
#include <unistd.h>

namespace {

constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItems"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" name="URIs" direction="in"/><arg type="s" name="StartupId" direction="in"/></method>
  </interface>
</node>)";

struct FileManager {
  std::string reportPath;
  bool presents = true;
  std::string calls;
  GtkWidget* window = nullptr;
};

void writeReport(const FileManager& manager) {
  const std::string partial = manager.reportPath + ".partial";
  if (!g_file_set_contents(partial.c_str(), manager.calls.data(), static_cast<gssize>(manager.calls.size()), nullptr) ||
      std::rename(partial.c_str(), manager.reportPath.c_str()) != 0) {
    std::perror("stand-in-file-manager: cannot write the report");
  }
}

void handleCall(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer data) {
  auto& manager = *static_cast<FileManager*>(data);
  GVariantIter* uris = nullptr;
  const char* startupID = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startupID);
  const char* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) manager.calls += std::string(method) + " " + uri + "\n";
  g_variant_iter_free(uris);
  writeReport(manager);
  if (manager.presents) gtk_window_present(GTK_WINDOW(manager.window));
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void nameLost(GDBusConnection*, const char*, gpointer) {
  std::fputs("stand-in-file-manager: cannot own org.freedesktop.FileManager1\n", stderr);
  std::exit(1);
}

void busAcquired(GDBusConnection* bus, const char*, gpointer data) {
  static const GDBusInterfaceVTable vtable{handleCall, nullptr, nullptr, {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, data, nullptr,
                                    nullptr);
  g_dbus_node_info_unref(node);
}

void nameAcquired(GDBusConnection*, const char*, gpointer) {
  std::printf("ready %d\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: stand-in-file-manager <report file> [--never-present]\n", stderr);
    return 2;
  }
  FileManager manager;
  manager.reportPath = argv[1];
  manager.presents = !(argc > 2 && std::string(argv[2]) == "--never-present");
  gtk_init();
  manager.window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(manager.window), "Stand-in file manager");
  gtk_window_set_default_size(GTK_WINDOW(manager.window), 480, 320);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, busAcquired,
                 nameAcquired, nameLost, &manager, nullptr);
  for (;;) g_main_context_iteration(nullptr, TRUE);
}
