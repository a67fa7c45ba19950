#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"

namespace wayfern {

std::expected<void, SettingsClipboardWriteFailure> SettingsClipboardWriterAdapter::writeText(std::string_view text) {
  if (writer_.writeText(text)) return {};
  return std::unexpected(SettingsClipboardWriteFailure{
      "writeRejected: there is no display to hold the clipboard, or it refused the text"});
}

}  // namespace wayfern
