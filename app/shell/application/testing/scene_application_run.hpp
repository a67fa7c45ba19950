#pragma once
// For the scene window tests: runs `body` once inside a GTK application's activation, the application
// held while it runs, and answers the application's exit status.
#include <gtk/gtk.h>

namespace wayfern::testing {

inline int runSceneApplication(const char* applicationID, void (*body)(GtkApplication*)) {
  GtkApplication* application = gtk_application_new(applicationID, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication* app, gpointer data) {
                     g_application_hold(app);
                     reinterpret_cast<void (*)(GtkApplication*)>(data)(GTK_APPLICATION(app));
                     g_application_release(app);
                   }),
                   reinterpret_cast<gpointer>(body));
  const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
  g_object_unref(application);
  return status;
}

}  // namespace wayfern::testing
