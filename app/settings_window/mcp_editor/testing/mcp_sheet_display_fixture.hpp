#pragma once
// For the display tests of the skills and MCP page's sheets: the real extension settings handle over
// the bus and the stand-in runtime, an anchor window standing for the settings window, and a wait that
// runs both the handle's main context and GTK's until a condition holds.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/agent_tools/extensions/handle/testing/extension_settings_handle_fixture.hpp"
#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/settings_window/controls/testing/settings_display_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::testing {

class McpSheetDisplayFixture : public ExtensionSettingsHandleFixture {
 protected:
  void SetUp() override {
    gtk_init();
    anchor_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(anchor_, 900, 700);
    gtk_window_set_child(anchor_, gtk_label_new("settings"));
    settingsShow(anchor_);
  }
  void TearDown() override {
    gtk_window_destroy(anchor_);
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
  }

  GtkWidget* anchor() const { return gtk_window_get_child(anchor_); }

  // Runs the handle's context and GTK's in turn until `condition` holds; false when it never does.
  bool pumpUntil(const std::function<bool()>& condition, std::chrono::seconds limit = foundation::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      main_.restart();
      main_.run_for(std::chrono::milliseconds(2));
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  // Lets a newly shown window map and lay out.
  void pumpFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    (void)pumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
  }

  static std::string textViewText(GtkWidget* textView) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string copy(text);
    g_free(text);
    return copy;
  }

  static bool darkAppearance() { return std::getenv("GTK_THEME") != nullptr; }
  static std::string pictureName(const std::string& stem) { return stem + (darkAppearance() ? "-dark.png" : "-light.png"); }

  // The events of the settings' interactions and outcomes whose names start with `prefix`.
  std::vector<LoggedEvent> eventsStartingWith(std::string_view prefix) const {
    std::vector<LoggedEvent> found;
    for (const auto& event : analytics_->callsOf<LoggedEvent>()) {
      if (event.name.starts_with(prefix)) found.push_back(event);
    }
    return found;
  }

  ScopedRecordingClient analytics_;
  GtkWindow* anchor_ = nullptr;
};

}  // namespace wayfern::testing
