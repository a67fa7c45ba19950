#pragma once
// The MCP section's view in a real window over the real extension settings handle, the bus and the
// stand-in runtime, scripted per test, over real pipes. The handle's main thread is the test's own
// io_context, which the wait runs together with the GLib main loop on this thread, so the view, the
// section and the handle meet on one thread as they do on the application's main context.
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/settings_window/controls/settings_detail_scroll_view.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_section_view.hpp"
#include "app/settings_window/style/settings_style_sheet.hpp"

namespace wayfern::testing {

class SettingsMcpSectionSession : public ExtensionSettingsHandleFixture {
 protected:
  ~SettingsMcpSectionSession() override {
    view_.reset();
    if (window_) gtk_window_destroy(window_);
    drainMainThread();
  }

  // Starts the stand-in with `scenario`, reads the runtime's servers as the page does, and shows the
  // section in a window of `width` × `height`.
  void showSectionWith(std::string_view scenario, SettingsMcpSectionPresenters presenters, int width = 760,
                       int height = 900, WayfernLanguage language = WayfernLanguage::english) {
    gtk_init();
    SettingsStyleSheet::apply();
    startWith(scenario);
    runOnMain(handle_->refresh(false));
    view_ = std::make_unique<SettingsMcpConfigurationSectionView>(handle_, main_.get_executor(), language,
                                                                  std::move(presenters));
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, width, height);
    scroll_.emplace();
    gtk_widget_add_css_class(scroll_->widget(), "settings-canvas");
    scroll_->append(view_->widget());
    gtk_window_set_child(window_, scroll_->widget());
    gtk_window_present(window_);
    // Until the configuration read at showing is drawn too: a loaded machine may dispatch that update
    // only after the window mapped, and a test that keeps a row from before it sees the row built again.
    ASSERT_TRUE(runBothUntil([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(window_)) && section().model()->snapshot() &&
             !section().model()->isLoading() && !view_->hasUndrawnChange();
    }));
    settle();
  }

  SettingsMcpConfigurationSection& section() const { return *view_->section(); }

  // Runs the test's main thread (the io_context) and the GLib main loop until `done` holds.
  bool runBothUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Wakes the GLib loop every 2 ms, so the io_context and outside processes get their turn. At the
    // lowest priority: at the default one, a loaded machine that takes over 2 ms a turn finds it due at
    // every turn, and GLib then never dispatches the view's idle update nor GTK's layout and drawing.
    const guint ticker = g_timeout_add_full(
        G_PRIORITY_LOW, 2, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    bool met = false;
    while (!(met = done()) && std::chrono::steady_clock::now() < deadline) {
      main_.restart();
      main_.poll();
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(ticker);
    return met;
  }

  // Lets pending work, redraws and layout run for a moment.
  void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(200)) {
    const auto until = std::chrono::steady_clock::now() + duration;
    runBothUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + std::chrono::seconds(1));
  }

  // Until no read or write of the section runs, and the view has drawn what came of them.
  void waitUntilQuiet() {
    ASSERT_TRUE(runBothUntil([&] {
      return !section().model()->isLoading() && !section().model()->isMutating() && !handle_->mcpListLoading() &&
             !handle_->isReloadingMcp() && !view_->hasUndrawnChange();
    }));
    settle();
  }

  void drainMainThread() {
    main_.restart();
    main_.poll();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // The server's row (or disclosure) in the section.
  GtkWidget* rowOf(std::string_view serverName) const { return settingsFindNamed(view_->widget(), serverName); }
  static std::string labelText(GtkWidget* label) { return label ? gtk_label_get_text(GTK_LABEL(label)) : "<none>"; }

  GtkWindow* window_ = nullptr;
  std::optional<SettingsDetailScrollView> scroll_;
  std::unique_ptr<SettingsMcpConfigurationSectionView> view_;
};

}  // namespace wayfern::testing
