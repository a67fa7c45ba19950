#pragma once
// For display tests: what a reader of the default display's clipboard gets, read back through GTK.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/main_loop/testing/main_loop_wait.hpp"

namespace platform::testing {

// None when the clipboard holds no text.
inline std::optional<std::string> displayClipboardText() {
  struct Read {
    bool ended = false;
    std::optional<std::string> text;
  } read;
  gdk_clipboard_read_text_async(
      gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reading = static_cast<Read*>(data);
        gchar* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        if (text) reading->text = text;
        g_free(text);
        reading->ended = true;
      },
      &read);
  EXPECT_TRUE(runMainLoopUntil([&] { return read.ended; }));
  return read.text;
}

}  // namespace platform::testing
