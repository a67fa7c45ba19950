#pragma once
// For the display tests of a settings page: a shown window around the page on the settings canvas, the
// settings root with the page selected, and GTK's pending work run out. Main thread.
#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "app/settings_window/controls/testing/settings_display_fixture.hpp"

#include "app/settings_window/window/settings_navigation_state.hpp"
#include "app/settings_window/window/settings_root_view.hpp"

namespace wayfern::testing {

// A window of `width` × `height` showing `page` on the settings canvas, mapped and laid out.
inline GtkWindow* settingsPageWindow(GtkWidget* page, int width, int height) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_default_size(window, width, height);
  gtk_widget_add_css_class(page, "settings-canvas");
  gtk_window_set_child(window, page);
  settingsShow(window);
  return window;
}

// Runs what GTK's main context has ready, without waiting.
inline void settingsRunPending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// The settings root with `page` selected and its content made by `makePage`, every other page empty,
// nothing logged or refreshed.
inline std::unique_ptr<SettingsRootView> settingsRootShowingPage(SettingsNavigationState& navigation, SettingsPage page,
                                                                 std::function<SettingsPageContent()> makePage) {
  navigation.select(page);
  return std::make_unique<SettingsRootView>(
      SettingsRootNavigation::Dependencies{.state = &navigation,
                                           .accountAccessAvailable = [] { return true; },
                                           .logScreenView = [] {},
                                           .logInteraction = [](CorvaneTalvoTelemetryInteraction, TelemetryTextParameters) {},
                                           .refreshSystemPermissions = {},
                                           .refreshLaunchAtLogin = {}},
      SettingsRootView::Parts{.makePage =
                                  [page, makePage = std::move(makePage)](SettingsPage shown, WayfernLanguage) {
                                    return shown == page ? makePage() : SettingsPageContent{};
                                  },
                              .makeRuntimeBanner = {}},
      WayfernLanguage::english);
}

}  // namespace wayfern::testing
