#pragma once
// The clipboard port of the settings and home views over the clipboard writer: whatever the writer's
// failure, the views see writeRejected.
#include "app/home_settings/clipboard/settings_clipboard_writing.hpp"
#include "app/home_settings/system_services/macos_settings_clipboard_writer.hpp"

namespace wayfern {

class SettingsClipboardWriterAdapter final : public SettingsClipboardWriting {
 public:
  std::expected<void, SettingsClipboardWriteFailure> writeText(std::string_view text) override;

 private:
  MacOSSettingsClipboardWriter writer_;
};

}  // namespace wayfern
