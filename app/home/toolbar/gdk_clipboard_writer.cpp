#include "app/home/toolbar/gdk_clipboard_writer.hpp"

#include <gtk/gtk.h>

#include <string>

namespace wayfern {

std::expected<void, SettingsClipboardWriteFailure> GdkClipboardWriter::writeText(std::string_view text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::unexpected(SettingsClipboardWriteFailure{"no display to hold the clipboard"});
  const std::string held(text);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_STRING);
  g_value_set_string(&value, held.c_str());
  GdkContentProvider* content = gdk_content_provider_new_for_value(&value);
  g_value_unset(&value);
  const gboolean taken = gdk_clipboard_set_content(gdk_display_get_clipboard(display), content);
  g_object_unref(content);
  if (!taken) return std::unexpected(SettingsClipboardWriteFailure{"the display refused the clipboard's content"});
  return {};
}

}  // namespace wayfern
