// Toggling a scene's window, as the global shortcut and the status item's primary click do while the
// companion is not built: a real window under a virtual display.
#include "app/shell/application/scene_windows.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace wayfern {
namespace {

// The settings scene's window, while there is one.
GtkWindow* settingsWindow(GtkApplication* application) {
  for (GList* window = gtk_application_get_windows(application); window; window = window->next) {
    if (std::string_view(gtk_widget_get_name(GTK_WIDGET(window->data))) == kSettingsScene.identifier) {
      return GTK_WINDOW(window->data);
    }
  }
  return nullptr;
}

// Runs the main context until `done` holds, for at most about two seconds.
template <class Done>
bool iterateUntil(Done done) {
  for (int i = 0; i < 400 && !done(); ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!done()) g_usleep(5'000);
  }
  return done();
}

TEST(SceneWindowsToggleTest, AnActiveWindowClosesAndAnyOtherStateOpensOrRaisesIt) {
  ASSERT_TRUE(gtk_init_check()) << "no display: run under xvfb-run";
  GtkApplication* application = gtk_application_new("ai.corvane.talvo.scene-toggle-test", G_APPLICATION_NON_UNIQUE);
  ASSERT_TRUE(g_application_register(G_APPLICATION(application), nullptr, nullptr));
  {
    SceneWindows windows(application, {});
    windows.toggle(kSettingsScene.identifier);
    ASSERT_TRUE(iterateUntil([&] {
      auto* window = settingsWindow(application);
      return window && gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_window_is_active(window);
    })) << "the first toggle opens the window and makes it the active one";

    windows.toggle(kSettingsScene.identifier);
    EXPECT_TRUE(iterateUntil([&] { return settingsWindow(application) == nullptr; })) << "the active window closes";

    windows.toggle(kSettingsScene.identifier);
    EXPECT_TRUE(iterateUntil([&] { return settingsWindow(application) != nullptr; })) << "and opens again";
    windows.closeAll();
    iterateUntil([&] { return settingsWindow(application) == nullptr; });
  }
  g_object_unref(application);
}

}  // namespace
}  // namespace wayfern
