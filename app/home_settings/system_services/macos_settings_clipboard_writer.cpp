#include "app/home_settings/system_services/macos_settings_clipboard_writer.hpp"

#include <gtk/gtk.h>

#include <string>

namespace wayfern {

std::expected<void, MacOSSettingsClipboardWriteFailure> MacOSSettingsClipboardWriter::writeText(
    std::string_view text) const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::unexpected(MacOSSettingsClipboardWriteFailure::writeRejected);
  GdkClipboard* clipboard = gdk_display_get_clipboard(display);
  const std::string held(text);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_STRING);
  g_value_set_string(&value, held.c_str());
  GdkContentProvider* content = gdk_content_provider_new_for_value(&value);
  g_value_unset(&value);
  const gboolean taken = gdk_clipboard_set_content(clipboard, content);
  g_object_unref(content);
  if (!taken) {
    // What it held is gone either way.
    gdk_clipboard_set_content(clipboard, nullptr);
    return std::unexpected(MacOSSettingsClipboardWriteFailure::writeRejected);
  }
  return {};
}

}  // namespace wayfern
