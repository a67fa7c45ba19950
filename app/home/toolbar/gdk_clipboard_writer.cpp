#include "app/home/toolbar/gdk_clipboard_writer.hpp"

#include <gtk/gtk.h>

#include <string>

namespace wayfern {

std::expected<void, SettingsClipboardWriteFailure> GdkClipboardWriter::writeText(std::string_view text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::unexpected(SettingsClipboardWriteFailure{"no display to hold the clipboard"});
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), std::string(text).c_str());
  return {};
}

}  // namespace wayfern
