#include "platform/desktop/gtk/gtk_own_windows.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

std::uint32_t shownWindowNumber(GtkWindow* window) {
  gtk_window_present(window);
  // Realizing the window gives it its X window.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return static_cast<std::uint32_t>(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
}

TEST(GtkOwnWindows, DescribesThisApplicationsWindowsByTheirNumber) {
  ASSERT_TRUE(gtk_init_check());
  GtkWindow* main = GTK_WINDOW(gtk_window_new());
  GtkWindow* dialog = GTK_WINDOW(gtk_window_new());
  gtk_window_set_transient_for(dialog, main);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);
  const auto mainNumber = shownWindowNumber(main);
  const auto dialogNumber = shownWindowNumber(dialog);

  GtkOwnWindows ownWindows;
  const auto mainWindow = ownWindows.windowWithNumber(mainNumber);
  ASSERT_TRUE(mainWindow);
  EXPECT_EQ(*mainWindow, (OwnWindowDescription{std::nullopt, false, true, {true, false}, {true, false}, {true, false}}));
  const auto dialogWindow = ownWindows.windowWithNumber(dialogNumber);
  ASSERT_TRUE(dialogWindow);
  EXPECT_EQ(*dialogWindow, (OwnWindowDescription{std::nullopt, true, false, {true, false}, {true, false}, {false, false}}));
  // No client of this server has ids this high.
  EXPECT_FALSE(ownWindows.windowWithNumber(0x1FFFFFFF));

  gtk_window_destroy(dialog);
  gtk_window_destroy(main);
}

}  // namespace
}  // namespace platform
